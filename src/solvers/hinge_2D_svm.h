#pragma once

#include "solvers/hinge_svm.h"

namespace nimbar {

// The hinge SVM, solved by two coordinates at a time. By default it starts from the full box and expands it.
class Thinge_2D_svm : public Thinge_svm {
 public:
  void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) override;

 private:
  void core_solver(Tsvm_train_val_info& info) override;
};

}  // namespace nimbar
