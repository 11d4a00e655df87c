/*
 * Prepares the state that the evaluation of kernel decision functions reads, and gathers its costs
 * afterwards. `setup_internal` settles the hierarchy, converts the data if there is one, and
 * reduces the kernels of the voting functions to a list without duplicates. The evaluating threads
 * then look up their kernels through `gamma_index` and leave their costs in one entry each, which
 * the first thread merges with `add_up_costs` once the threads have synchronized.
 */
#include "prediction/svm_decision_function_manager.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <map>
#include <optional>
#include <utility>

#include "foundation/console.h"
#include "foundation/stopwatch.h"

namespace nimbar {

Tsvm_decision_function_manager::~Tsvm_decision_function_manager() {
  flush_info(5, "\nDestroying an object of type Tsvm_decision_function_manager of size %d ...", size());
  flush_info(5, "\nTsvm_decision_function_manager destroyed.");
}

// The kernels, their index and the costs of the threads may stay, since `setup_internal` rebuilds
// them for every run.
void Tsvm_decision_function_manager::clear_internal() {
  kernel_control = {};
  hierarchical_training_sets.clear();
  hierarchical_test_sets.clear();
}

// The functions receive the type and file name as the caller gave them, before `make_consistent`.
// A name that is not empty makes the next setup read the hierarchy from that file again; with an
// empty one, the settings stored here stay in force.
void Tsvm_decision_function_manager::replace_kernel_control(const Tkernel_control& new_kernel_control) {
  kernel_control = new_kernel_control;
  kernel_control.make_consistent();
  for (Tsvm_decision_function& function : decision_functions) {
    function.kernel_type = new_kernel_control.kernel_type;
    function.hierarchical_kernel_info_filename = new_kernel_control.hierarchical_kernel_info_read_filename;
  }
}

void Tsvm_decision_function_manager::read_hierarchical_kernel_info_from_df_file_if_possible(unsigned task,
                                                                                            unsigned cell) {
  // The first fold stands for the whole cell here; whether the other functions name the same file
  // is only checked during setup.
  if (size() > 0) read_hierarchy(get_decision_function(task, cell, 0).hierarchical_kernel_info_filename);
}

// Reads into fresh settings: `make_consistent` acts only once on an object, and must act on what the file says.
void Tsvm_decision_function_manager::read_hierarchy(const std::string& filename) {
  // Without a file the present settings survive, including a hierarchy that came from
  // `replace_kernel_control`.
  if (filename.empty()) return;
  Tkernel_control hierarchy{.hierarchical_kernel_info_read_filename = filename};
  hierarchy.read_hierarchical_kernel_info_from_file();
  kernel_control = std::move(hierarchy);
}

// Functions without support vectors are skipped, whatever name they carry. All others must agree,
// even those without weight in the vote, and an empty name counts as a name: one function with a
// file and one without end the program. The result is empty if no function has support vectors.
std::string Tsvm_decision_function_manager::common_hierarchy_filename() const {
  std::optional<std::string> common;
  for (const Tsvm_decision_function& function : decision_functions) {
    if (function.size() == 0) continue;
    if (!common) common = function.hierarchical_kernel_info_filename;
    if (function.hierarchical_kernel_info_filename != *common)
      flush_exit(ERROR_DATA_MISMATCH,
                 "Trying to make predictions with decision functions of different hierarchical kernels.");
  }
  return common.value_or("");
}

// The order matters: the hierarchy must be known before the data are converted and before
// `find_gammas` chooses between a common kernel type and those of the functions. The weights of
// the folds must already be set.
void Tsvm_decision_function_manager::setup_internal() {
  if (size() == 0) flush_exit(ERROR_DATA_STRUCTURE, "Trying to setup an empty decision_function number.");

  if (flush_info_will_show(2)) display_support_vectors();
  read_hierarchy(common_hierarchy_filename());
  if (kernel_control.is_hierarchical_kernel()) convert_to_hierarchical_data_sets();
  find_gammas();
  costs_of_threads.assign(team_size(), {});
}

void Tsvm_decision_function_manager::display_support_vectors() {
  const Tstopwatch watch(test_info.SVs_determine_time);
  std::vector<bool> is_SV(training_set.size());
  std::vector<unsigned> SVs_of_working_set(size() / number_of_folds());
  for (unsigned d = 0; d < size(); d++) {
    if (weights[d] == 0.0) continue;
    for (const unsigned SV : decision_functions[d].support_vectors()) is_SV[SV] = true;
    // The folds of a working set are adjacent: with 5 folds, functions 10 to 14 belong to working
    // set 2. A sample that supports three folds counts three times here, but once in `is_SV`.
    SVs_of_working_set[d / number_of_folds()] += decision_functions[d].size();
  }

  const unsigned SVs = std::ranges::count(is_SV, true);
  flush_info(2, "\nUsing %d samples out of %d samples as support vectors", SVs, training_set.size());
  const Tworking_set_manager& division = get_working_set_manager();
  for (unsigned task = 0; task < division.number_of_tasks(); task++)
    for (unsigned cell = 0; cell < division.number_of_cells(task); cell++)
      flush_info(2, "\nUsing %d samples as support vectors in cell %d of task %d.",
                 SVs_of_working_set[division.working_set_number(task, cell)], cell + 1, task + 1);
}

void Tsvm_decision_function_manager::convert_to_hierarchical_data_sets() {
  const Tstopwatch watch(test_info.data_convert_time);
  kernel_control.convert_to_hierarchical_data_set(test_set, hierarchical_test_sets);
  kernel_control.convert_to_hierarchical_data_set(training_set, hierarchical_training_sets);
}

// Gives each distinct pair of kernel type and gamma one entry in `kernels`. With one type and
// gammas 0.5, 2 and 0.5, there are two kernels and the index reads 0, 1, 0.
void Tsvm_decision_function_manager::find_gammas() {
  const Tstopwatch watch(test_info.misc_data_prep_time);
  // As in training, a hierarchy or its file has the last word on the kernel type.
  const bool has_common_type =
      kernel_control.is_hierarchical_kernel() || !kernel_control.hierarchical_kernel_info_read_filename.empty();

  kernels.clear();
  // Functions without weight keep the 0, which says nothing about their kernel.
  gamma_index.assign(size(), 0);
  // Comparing bit patterns merges only identical gammas and gives the map a strict order for any
  // value, even NaN.
  std::map<std::pair<unsigned, std::uint64_t>, unsigned> known;
  for (unsigned d = 0; d < size(); d++) {
    if (weights[d] == 0.0) continue;
    const double gamma = decision_functions[d].gamma;
    const unsigned type = has_common_type ? kernel_control.kernel_type : decision_functions[d].kernel_type;
    // The size is taken before the kernel is appended, so it is the position that a new kernel is
    // about to get.
    const auto [entry, is_new] = known.try_emplace({type, std::bit_cast<std::uint64_t>(gamma)}, kernels.size());
    if (is_new) kernels.emplace_back(type, gamma);
    gamma_index[d] = entry->second;
  }
}

// Counts are summed over the threads. The time of a stage is that of the slowest thread.
void Tsvm_decision_function_manager::add_up_costs() {
  // The projection finds the thread with the largest value of this member, and the second `.*`
  // reads it from that thread's entry. The maximum needs at least one entry, which setup provides.
  const auto longest = [&](double Tcosts::*time) { return std::ranges::max(costs_of_threads, {}, time).*time; };
  test_info.init_kernels_time += longest(&Tcosts::plan_time);
  test_info.pre_kernel_time += longest(&Tcosts::pre_kernel_time);
  test_info.kernel_time += longest(&Tcosts::kernel_time);
  test_info.decision_function_time += costs_of_threads[0].decision_function_time;

  const auto add = [&](unsigned& counter, std::uint64_t Tcosts::*count) {
    std::uint64_t sum = 0;
    for (const Tcosts& costs : costs_of_threads) sum += costs.*count;
    // The division follows the summation, so only one remainder is lost per call: 2500 evaluations
    // in units of 1000 add 2. A unit of 0 acts as 1, and the counter stops at the largest unsigned
    // value instead of wrapping around.
    counter = std::min<std::uint64_t>(counter + sum / std::max(test_info.counter_unit, 1U), UINT_MAX);
  };
  add(test_info.pre_kernel_candidates, &Tcosts::candidates);
  add(test_info.pre_kernel_evaluations, &Tcosts::pre_kernel_evaluations);
  // Without sharing, each term would need one pre-kernel value and one kernel value, hence the
  // same count for both stages.
  add(test_info.kernel_candidates, &Tcosts::candidates);
  add(test_info.kernel_evaluations, &Tcosts::kernel_evaluations);
}

}  // namespace nimbar
