#pragma once

#include <vector>

#include "solvers/box_svm.h"

namespace nimbar {

// The SVM with the hinge loss and without an offset, for labels y of -1 and +1; all but its iteration.
//
// Maximises  sum(alpha) - alpha' Q alpha / 2  over  0 <= alpha[i] <= C * (weight of the class of i), where the kernel
// has the labels folded in: Q(i, j) = y[i] y[j] k(i, j). The solution is sum(alpha[i] y[i] k(i, .)).
class Thinge_svm : public Tbox_svm {
 public:
  Thinge_svm() : Tbox_svm(false) {}

  void initialize_new_weight_and_lambda_line(Tsvm_train_val_info& info) override;

 protected:
  // The slack is the hinge loss of predictions that are clipped to [-1, 1].
  struct Tdual : Tbox_dual {
    static constexpr Tsearch_habits habits{.needs_free_steps = true};
    Tsweep_result sweep(const Tsweep& pass) const { return sweeps().hinge(pass, box.upper); }
  };
  Tdual dual() const { return {box_dual()}; }

  void prepare_fold() override;
  void initialize_solver(unsigned init_method, Tsvm_train_val_info& info) override;
  void build_solution(Tsvm_train_val_info& info) override;
  void compute_train_predictions() override;
  void get_train_error(Tsvm_train_val_info& info) const override;
  void get_val_error(Tsvm_train_val_info& info) const override;

 private:
  void set_bounds(const Tsvm_train_val_info& info) override;
  void predict_full_box(const Tsvm_train_val_info& info);
  void build_bSV_list(Tsvm_train_val_info& info) const;

  // The training samples of each class, and the sums of their rows of the validation kernel. The predictions of a full
  // box are a combination of the two sums, whatever its weights and C are.
  std::vector<Trow_multiple> neg_samples;
  std::vector<Trow_multiple> pos_samples;
  Tpadded_array validation_neg_sum_ALGD;
  Tpadded_array validation_pos_sum_ALGD;
};

}  // namespace nimbar
