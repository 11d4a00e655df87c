#pragma once

#include "kernel/basic_svm.h"
#include "solvers/iteration/pair_optimizer.h"

namespace nimbar {

// The base of the solvers that run the two-coordinate iteration of Tpair_optimizer. It holds the labels of their dual
// and its gradient, and frames the start and the iteration. With at most 8 samples nothing is solved, and the solution
// is its offset alone.
class Tbasic_2D_svm : public Tbasic_svm {
 public:
  void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) override;

 protected:
  void prepare_fold() override;
  void compute_train_predictions() override;

  bool is_too_small() const { return training_set_size <= block_length; }

  // For regression: the dual gets the labels (label - centre) / label_scale.
  void centre_labels(double centre);
  Tclipping clipping() const;
  // The level tau = pos_weight / (pos_weight + neg_weight) of a quantile or an expectile.
  static double level_of(const Tsvm_train_val_info& info);

  void init_zero(const Tthread_chunk& chunk);
  // A whole start by one of the two methods that a dual without a box admits; in all threads. To keep the coefficients
  // takes no work, since the gradient does not depend on C.
  void start_without_box(unsigned init_method, const char* solver_name, Tsvm_train_val_info& info);

  // How the start line shows norm_etc: as the iteration keeps it, with the gap slack_sum - norm_etc, or negated, with
  // the gap slack_sum + norm_etc.
  enum class Tnorm_etc_sign { kept, negated };

  // In thread 0, once coefficients and gradient are those of the start.
  template <class Tdual>
  void finish_start(const Tdual& dual, unsigned init_method, Tnorm_etc_sign shown = Tnorm_etc_sign::kept) {
    start = optimizer_of(dual).compute_gap_from_scratch();
    report_start(init_method, shown);
  }

  template <class Tdual>
  void iterate(const Tdual& dual, Tsvm_train_val_info& info) {
    info.train_iterations = 0;
    info.train_updates = info.tries_2D = info.hits_2D = 0;
    if (is_too_small())
      switch_to_average_vote();
    else
      optimizer_of(dual).run(start, stop_eps, solver_control.wss_method == WSS_WITH_NNS, info);
  }

  Tpadded_array scaled_label_ALGD;
  Tpadded_array gradient_ALGD;
  double solver_clipping = no_clipping;  // of the predictions in the slack, in units of the labels

 private:
  template <class Tdual>
  Tpair_optimizer<Tdual> optimizer_of(const Tdual& dual) {
    return {dual, {coefficient_ALGD, gradient_ALGD, scaled_label_ALGD}, *training_kernel};
  }
  void report_start(unsigned init_method, Tnorm_etc_sign shown) const;
  void switch_to_average_vote();

  Titeration_start start;
};

}  // namespace nimbar
