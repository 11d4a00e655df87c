#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/matrix/kernel_function.h"
#include "kernel/settings/kernel_control.h"
#include "prediction/decision_function_manager.h"

namespace nimbar {

// Evaluates the decision functions as kernel expansions. However many folds, cells and tasks share a support vector, a
// test sample costs one distance to it, and one kernel value per width. The exceptions are tasks whose cells have
// different centres. They are evaluated apart, since batches of samples from one cell save more time than shared
// distances would.
//
// A function is evaluated with the kernel type that it carries. A hierarchy is common to all of them: it is read from
// the file that they name, or comes from `replace_kernel_control`.
class Tsvm_decision_function_manager : public Tdecision_function_manager {
 public:
  Tsvm_decision_function_manager() = default;
  Tsvm_decision_function_manager(const Tworking_set_manager& division, const Tdataset& training_data, unsigned folds) {
    construct(division, training_data, folds);
  }
  Tsvm_decision_function_manager(const Tsvm_decision_function_manager&) = default;
  Tsvm_decision_function_manager(Tsvm_decision_function_manager&&) = default;
  Tsvm_decision_function_manager& operator=(const Tsvm_decision_function_manager&) = default;
  Tsvm_decision_function_manager& operator=(Tsvm_decision_function_manager&&) = default;
  ~Tsvm_decision_function_manager() override;

  void copy(const Tsvm_decision_function_manager& other) { *this = other; }

  // Overwrites the kernel type and the name of the hierarchy file in every decision function.
  void replace_kernel_control(const Tkernel_control& new_kernel_control);
  void read_hierarchical_kernel_info_from_df_file_if_possible(unsigned task, unsigned cell);

 private:
  class Tevaluator;

  // What the evaluation has taken one thread. Candidates are the values that would be computed without sharing.
  struct Tcosts {
    double plan_time = 0.0;
    double pre_kernel_time = 0.0;
    double kernel_time = 0.0;
    double decision_function_time = 0.0;
    std::uint64_t candidates = 0;
    std::uint64_t pre_kernel_evaluations = 0;
    std::uint64_t kernel_evaluations = 0;
  };

  void clear_internal() override;
  void setup_internal() override;
  void make_evaluations(const std::vector<Tparty>& parties) override;

  void display_support_vectors();
  std::string common_hierarchy_filename() const;
  void read_hierarchy(const std::string& filename);
  void find_gammas();
  void convert_to_hierarchical_data_sets();
  void add_up_costs();

  Tkernel_control kernel_control;

  // The state of the current run.
  std::vector<Tkernel_function> kernels;  // the distinct ones among the functions that vote
  std::vector<unsigned> gamma_index;      // the position in `kernels` of each such function
  std::vector<Tdataset> hierarchical_training_sets;
  std::vector<Tdataset> hierarchical_test_sets;
  std::vector<Tcosts> costs_of_threads;
};

}  // namespace nimbar
