#pragma once

#include <vector>

#include "solvers/basic_2D_svm.h"

namespace nimbar {

// The base of the solvers whose coefficients lie in a box that grows with C, and the ways to start them.
//
// Thread 0 moves the coefficients and plans how the gradient follows, in two stages. First the gradient is set as if
// all old coefficients had been multiplied by `gradient_factor`, which takes no kernel row. Then one row is added for
// each coefficient that went elsewhere: the `corrections`. All threads carry out the plan on their chunks.
class Tbox_svm : public Tbasic_2D_svm {
 protected:
  // With a two-sided box the lower bound is below 0 and moves with C. Otherwise it is 0, and a coefficient that rests
  // on it takes no part in a start.
  explicit Tbox_svm(bool box_is_two_sided) : two_sided(box_is_two_sided) {}

  void prepare_fold() override;

  // In thread 0: sets `lower_bound` and `box_ALGD` for the current C.
  virtual void set_bounds(const Tsvm_train_val_info& info) = 0;
  // In all threads; the method must exist.
  void start_in_box(unsigned init_method, Tsvm_train_val_info& info);

  struct Tbox_dual {
    static double penalty(double) { return 0.0; }
    Tpair_step best_step(const Tcandidates& candidates) const { return pair_steps().in_box(candidates, box); }
    bool is_free(unsigned i, double value) const { return box.lower < value && value < box.upper[i]; }

    Tbox box;
  };
  Tbox_dual box_dual() const { return {{lower_bound, box_ALGD.data(), scaled_label_ALGD.data()}}; }

  double lower_bound = 0.0;
  Tpadded_array box_ALGD;  // the upper bounds
  Tpadded_array old_box_ALGD;

 private:
  void plan_start(unsigned init_method, Tsvm_train_val_info& info);
  void zero_box(Tsvm_train_val_info& info);
  void full_box(Tsvm_train_val_info& info);
  void init_keep(Tsvm_train_val_info& info) const;
  void scale_box(Tsvm_train_val_info& info);
  void expand_box(Tsvm_train_val_info& info);
  void shrink_box(Tsvm_train_val_info& info);

  void classify_coefficients(bool clips);
  bool sat_on_bound(unsigned i) const;
  double new_bound_of(unsigned i) const;
  bool follow_bounds();
  void move_to(unsigned i, double value);
  void repair_gradient();

  const bool two_sided;
  double old_lower_bound = 0.0;

  // The coefficients that sat on an old bound, those that a new bound cuts off, and the rest.
  std::vector<unsigned> bounded_list;
  std::vector<unsigned> clip_list;
  std::vector<unsigned> free_list;

  double gradient_factor = 1.0;
  std::vector<Trow_multiple> corrections;
  bool scales_predictions = false;
};

}  // namespace nimbar
