#pragma once

#include "solvers/basic_2D_svm.h"

namespace nimbar {

// Regression with the squared loss. The offset is not learned: it is the mean of the training labels.
//
// Maximises  sum(alpha * scaled label) - alpha' K alpha / 2 - sum(alpha^2) / (4 C).
class Tleast_squares_svm : public Tbasic_2D_svm {
 public:
  void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) override;

 protected:
  void prepare_fold() override;
  void initialize_solver(unsigned init_method, Tsvm_train_val_info& info) override;
  void core_solver(Tsvm_train_val_info& info) override;
};

}  // namespace nimbar
