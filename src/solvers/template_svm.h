#pragma once

#include "kernel/basic_svm.h"

namespace nimbar {

// The place for a solver of your own. As it stands it goes through all the motions and returns the function 0.
class Ttemplate_svm : public Tbasic_svm {
 public:
  void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) override;

 private:
  void initialize_solver(unsigned init_method, Tsvm_train_val_info& info) override;
  void init_zero();
  void init_keep();
  void core_solver(Tsvm_train_val_info& info) override;
  void build_solution(Tsvm_train_val_info& info) override;
  void compute_train_predictions() override;
};

}  // namespace nimbar
