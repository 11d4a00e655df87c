#pragma once

#include "solvers/basic_2D_svm.h"

namespace nimbar {

// Estimates the tau-expectile of the label, with tau = pos_weight / (pos_weight + neg_weight), by a squared loss that
// weighs positive residuals with tau and negative ones with 1 - tau. The offset is not learned: it is the tau-expectile
// of the training labels.
//
// Maximises  sum(alpha * scaled label) - alpha' K alpha / 2 - sum(alpha^2 / (4 C w)),  where w is tau for a positive
// and 1 - tau for a negative alpha. This is the dual in two coefficients alpha+, alpha- >= 0 per sample: an exact step
// leaves at most one of them positive, so their difference says all.
class Texpectile_svm : public Tbasic_2D_svm {
 public:
  void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) override;

 private:
  void take_level(const Tsvm_train_val_info& info);
  void initialize_solver(unsigned init_method, Tsvm_train_val_info& info) override;
  void core_solver(Tsvm_train_val_info& info) override;

  double tau = 0.5;
};

}  // namespace nimbar
