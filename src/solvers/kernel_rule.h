#pragma once

#include <vector>

#include "solvers/least_squares_svm.h"

namespace nimbar {

// Solves nothing: the solution is  mean + sum((label[i] - mean) * k(i, .))  for every lambda and weight.
class Tkernel_rule : public Tleast_squares_svm {
 public:
  void reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) override;
  void initialize_new_weight_and_lambda_line(Tsvm_train_val_info& info) override;

 private:
  void prepare_fold() override;
  void core_solver(Tsvm_train_val_info& info) override;
  void compute_train_predictions() override {}  // they change only with gamma

  std::vector<Trow_multiple> centred_labels;
};

}  // namespace nimbar
