/*
 * Runs one solver over a line of lambdas on one training and one validation set, and supplies
 * kernel and prediction code of its own to judge the results. A test sets the public fields of
 * Tsolver_run and calls solve, which builds the kernels and a new solver, fills in the grid points
 * and returns them in the order solved. The methods kernel and value read gamma and the training
 * set, so these must stay unchanged between solve and value. The function data_for supplies
 * matching data.
 */
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "solvers/expectile_svm.h"
#include "solvers/hinge_2D_svm.h"
#include "solvers/kernel_rule.h"
#include "solvers/least_squares_svm.h"
#include "solvers/quantile_svm.h"
#include "solvers/template_svm.h"
#include "support/datasets.h"
#include "support/team.h"

namespace nimbar::test {

// The info carries gamma, lambda and the weights into the solver, and errors and counts back out.
struct Tsolved {
  Tsvm_train_val_info info;
  Tsvm_solution solution;
};

// One solver on one fold, driven as the cross-validation drives it.
struct Tsolver_run {
  Tsolver_run(unsigned solver_type, Tdataset training_set, Tdataset validation_set = {})
      : training(std::move(training_set)), validation(std::move(validation_set)) {
    // Indexed by the solver type, so the order must follow the numbers of those constants, and a
    // new type needs an entry.
    constexpr unsigned native_loss[] = {CLASSIFICATION_LOSS, LEAST_SQUARES_LOSS,          CLASSIFICATION_LOSS,
                                        PINBALL_LOSS,        WEIGHTED_LEAST_SQUARES_LOSS, LEAST_SQUARES_LOSS};
    control.solver_type = solver_type;
    control.loss_control.type = native_loss[solver_type];
    control.loss_weights_are_set = false;
    control.keep_solution = true;
  }

  // The lambdas are given from the largest down, and solved in the direction that the solver asks for.
  std::vector<Tsolved> solve(const std::vector<double>& lambdas) {
    Tteam team(up_to(threads));
    const std::unique_ptr<Tbasic_svm> solver = new_solver();
    solver->reserve(control, up_to(threads));
    Tkernel training_kernel, validation_kernel;
    reserve(training_kernel, control.training_kernel_control, training);
    reserve(validation_kernel, control.validation_kernel_control, validation);

    std::vector<Tsolved> line(lambdas.size());
    for (unsigned l = 0; l < line.size(); l++) {
      Tsvm_train_val_info& info = line[l].info;
      info.gamma = gamma, info.neg_weight = neg_weight, info.pos_weight = pos_weight;
      // In the backward mode the lambdas {0.1, 0.02, 0.005} are placed as 0.005, 0.02, 0.1, so
      // results must be matched by info.lambda and not by position.
      info.lambda = lambdas[control.lambda_path_mode == LAMBDA_PATH_BACKWARD ? line.size() - 1 - l : l];
    }

    double time = 0.0;
    team.run([&] {
      validation_kernel.load(training, validation, time, time);
      training_kernel.load(training, training, time, time);
      solver->load(&training_kernel, &validation_kernel);
      training_kernel.assign(gamma, time, time, time);
      validation_kernel.assign(gamma, time, time, time);
      // Both start calls read the first grid point, so the list of lambdas must not be empty.
      solver->initialize_new_weight_and_lambda_line(line[0].info);
      for (unsigned pass = 0; pass < passes; pass++) {
        solver->initialize_new_lambda_line(line[0].info);
        // A further pass overwrites the points, so the caller sees the last one.
        for (Tsolved& point : line) solver->run_solver(point.info, point.solution);
      }
    });
    training_cache_look_ups = training_kernel.get_cache_look_ups();
    return line;
  }

  double kernel(const Tsample& x, const Tsample& y) const {
    double distance = 0.0;
    // With gamma = 0.5, two samples at distance 1 give exp(-4), about 0.018; equal samples give 1.
    for (unsigned c = 0; c < x.dim(); c++) distance += (x.coord(c) - y.coord(c)) * (x.coord(c) - y.coord(c));
    return std::exp(-distance / (gamma * gamma));
  }

  // Unclipped.
  double value(const Tsvm_solution& f, const Tsample& x) const {
    double sum = f.offset;
    for (unsigned s = 0; s < f.size(); s++) sum += f.coefficient[s] * kernel(training[f.index[s]], x);
    return sum;
  }

  Tdataset training;
  Tdataset validation;
  Tsvm_solver_control control;
  double gamma = 0.5;
  double neg_weight = 1.0;
  double pos_weight = 1.0;
  unsigned threads = 1;
  unsigned passes = 1;                   // through the lambda line
  unsigned training_cache_look_ups = 0;  // of the last solve

 private:
  std::unique_ptr<Tbasic_svm> new_solver() const {
    switch (control.solver_type) {
      case KERNEL_RULE:
        return std::make_unique<Tkernel_rule>();
      case SVM_LS_2D:
        return std::make_unique<Tleast_squares_svm>();
      case SVM_HINGE_2D:
        return std::make_unique<Thinge_2D_svm>();
      case SVM_QUANTILE:
        return std::make_unique<Tquantile_svm>();
      case SVM_EXPECTILE_2D:
        return std::make_unique<Texpectile_svm>();
      default:
        return std::make_unique<Ttemplate_svm>();
    }
  }

  void reserve(Tkernel& matrix, Tkernel_control kernel_control, const Tdataset& columns) const {
    // Compares addresses, so a validation set with the same contents still counts as another set.
    // The control is a copy, which keeps these sizes out of the settings of the run.
    kernel_control.same_data_sets = &columns == &training;
    kernel_control.max_row_set_size = training.size();
    kernel_control.max_col_set_size = columns.size();
    matrix.reserve(up_to(threads), kernel_control);
  }
};

// Noisy data for the solver, in which some samples come twice with the same label and some with another.
inline Tdataset data_for(unsigned solver_type, unsigned size, unsigned seed) {
  std::vector<Tpoint> points;
  std::vector<double> labels;
  for (const Tpoint& p : uniform_points(size, 3, seed)) {
    points.push_back({p[0], p[1]});
    const double label = std::sin(6 * p[0]) + p[1] + p[2] - 1.0;
    labels.push_back(solver_type != SVM_HINGE_2D ? 3 * label + 1 : label > 0 ? 1.0 : -1.0);
  }
  // Overwrites samples from the end with copies from the front. For size 61, samples 0, 5, ..., 25
  // reappear at 60, 55, ..., 35; those with an even index keep their label and the others get it
  // negated. The two halves do not overlap, so no copy is copied again.
  for (unsigned i = 0; i + 1 < size / 2; i += 5) {
    points[size - 1 - i] = points[i];
    labels[size - 1 - i] = i % 2 == 0 ? labels[i] : -labels[i];
  }
  return dataset_of(points, labels);
}

}  // namespace nimbar::test
