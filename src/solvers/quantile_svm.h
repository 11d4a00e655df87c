#pragma once

#include "solvers/box_svm.h"

namespace nimbar {

// Estimates the tau-quantile of the label, with tau = pos_weight / (pos_weight + neg_weight), by the pinball loss. The
// offset is not learned: it is the tau-quantile of the training labels.
//
// Maximises  sum(alpha * scaled label) - alpha' K alpha / 2  over  -(1 - tau) C <= alpha <= tau C.
class Tquantile_svm : public Tbox_svm {
 public:
  Tquantile_svm() : Tbox_svm(true) {}

  void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) override;

 private:
  struct Tdual;
  Tdual dual() const;

  void set_bounds(const Tsvm_train_val_info& info) override;
  void initialize_solver(unsigned init_method, Tsvm_train_val_info& info) override;
  void core_solver(Tsvm_train_val_info& info) override;

  double tau = 0.5;
};

}  // namespace nimbar
