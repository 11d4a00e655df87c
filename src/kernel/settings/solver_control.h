#pragma once

#include <cfloat>
#include <cstdio>

#include "foundation/io/text_record.h"
#include "kernel/settings/kernel_control.h"
#include "kernel/settings/loss_control.h"

namespace nimbar {

enum SOLVER_TYPES : unsigned {
  KERNEL_RULE,
  SVM_LS_2D,
  SVM_HINGE_2D,
  SVM_QUANTILE,
  SVM_EXPECTILE_2D,
  SVM_TEMPLATE,
  SOLVER_TYPES_MAX
};

// How a solver gets its first coefficients. Each solver admits some of these.
enum SOLVER_INIT_METHODS : int {
  SOLVER_INIT_DEFAULT = -1,  // left to the solver
  SOLVER_INIT_ZERO,
  SOLVER_INIT_FULL,
  SOLVER_INIT_KEEP,
  SOLVER_INIT_SCALE,
  SOLVER_INIT_EXPAND,
  SOLVER_INIT_SCALE_INVERSE,
  SOLVER_INIT_SHRINK
};

// What an option can ask for; the settings may also leave the method to the solver.
inline bool is_cold_start_method(int method) { return method >= SOLVER_INIT_ZERO && method <= SOLVER_INIT_FULL; }
inline bool is_warm_start_method(int method) { return method >= SOLVER_INIT_ZERO && method <= SOLVER_INIT_SHRINK; }

enum LAMBDA_PATH_MODES : unsigned {
  LAMBDA_PATH_FORWARD,   // from the largest lambda down
  LAMBDA_PATH_BACKWARD,  // from the smallest lambda up
  LAMBDA_PATH_NONE       // no solve depends on the one before
};

// Where a 2D solver looks for its next pair: among the best gradients, or also among their nearest neighbours.
enum WSS_METHODS : unsigned { WSS_UNSET, WSS_PLAIN, WSS_WITH_NNS };

inline bool is_solver_type(unsigned type) { return type < SOLVER_TYPES_MAX; }
// What an option can give as the threshold of the duality gap.
inline bool is_stop_bound(double value) { return value > 0.0 && value <= DBL_MAX; }

// What a solve needs besides the data and the grid point.
struct Tsolver_control {
  int cold_start = SOLVER_INIT_DEFAULT;             // for the first lambda of a line
  int warm_start = SOLVER_INIT_DEFAULT;             // for the others
  unsigned lambda_path_mode = LAMBDA_PATH_FORWARD;  // derived from `warm_start` when the solver is reserved
  double stop_eps = 0.001;                          // a solve ends at a duality gap of stop_eps / (2 lambda)
  unsigned solver_type = KERNEL_RULE;
  bool keep_solution = false;
  double clipping = no_clipping;               // in effect; see `set_clipping`
  double clipp_value = clip_at_largest_label;  // asked for
  bool loss_weights_are_set = true;            // otherwise each solve takes them from its grid point
  Tloss_control loss_control;
  unsigned spatial_grouping = 0;
  Tkernel_control validation_kernel_control;
  Tkernel_control training_kernel_control;

  // Turns `clipp_value` into `clipping`. Clipping that would cut off a label is an error.
  void set_clipping(double max_abs_label);

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.cold_start, self.warm_start, self.stop_eps, self.solver_type, self.clipp_value,
          self.loss_weights_are_set, self.loss_control, self.validation_kernel_control, self.training_kernel_control);
  }
  // A selection from files computes again from these settings what the training run computed from them.
  static constexpr Tnumber_form number_form = exact_form;
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
  // The fields of the record hold what the options can give, or their defaults.
  bool is_sound() const;
};

struct Tsvm_solver_control : Tsolver_control {
  unsigned wss_method = WSS_UNSET;

  Tsvm_solver_control() { solver_type = SVM_HINGE_2D; }

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.wss_method);
    Tsolver_control::visit_record(self, visit);
  }
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
  bool is_sound() const { return wss_method <= WSS_WITH_NNS && Tsolver_control::is_sound(); }
};

}  // namespace nimbar
