// A prediction run. Each thread takes its own test samples all the way from routing to the final prediction, so the
// threads exchange nothing, and only the values of one batch exist at a time.

#include <algorithm>
#include <map>
#include <utility>

#include "foundation/console.h"
#include "foundation/stopwatch.h"
#include "prediction/decision_function_manager.h"

namespace nimbar {

namespace {

// +1 if the most frequent label of the cell is its larger one, which training took for +1.
int default_vote_of(const Tlabel_triple& labels) { return labels.second == labels.first.second ? 1 : -1; }

}  // namespace

void Tdecision_function_manager::check_can_predict() const {
  if (decision_functions.empty())
    flush_exit(ERROR_DATA_STRUCTURE, "Trying to make predictions with an empty decision function manager.");
}

// Works on a copy of the info and hands it back only on success; after an exception the run is
// ended and the caller's info is unchanged. After success the run stays open, because
// compute_errors and take_predictions still need its predictions.
void Tdecision_function_manager::make_predictions(const Tdataset& test_data, const Tvote_control& vote_settings,
                                                  const Tparallel_control& parallel_settings, Tsvm_test_info& info) {
  check_can_predict();
  test_info = info;
  try {
    const Tstopwatch watch(test_info.test_time);
    const Tthread_reservation reservation(*this, parallel_settings);
    prepare_for_making_predictions(test_data, vote_settings);
    run_team();
  } catch (...) {
    end_run();
    throw;
  }
  info = test_info;
}

void Tdecision_function_manager::prepare_for_making_predictions(const Tdataset& test_data,
                                                                const Tvote_control& vote_settings) {
  {
    const Tstopwatch watch(test_info.misc_data_prep_time);
    setup(vote_settings);
    test_set = test_data;
    task_groups = working_set_manager.group_tasks_by_routing();
    const std::size_t entries = std::size_t{test_set.size()} * number_of_all_tasks();
    // An array of the right size is reused, and its old values are overwritten slot by slot. The
    // ties must be cleared each time, because convert_evaluations_to_predictions sets them to true
    // but never back to false.
    if (predictions.size() != entries) predictions = Tpadded_array(entries);
    ties.assign(entries, false);
  }
  setup_internal();
}

// The settings are taken by value, since OvA replaces the scenario: its final prediction compares
// the values of the tasks, not their labels.
void Tdecision_function_manager::setup(Tvote_control vote_settings) {
  if (working_set_type() == MULTI_CLASS_ONE_VS_ALL) {
    if (training_labels.empty())
      flush_exit(ERROR_DATA_MISMATCH,
                 "Trying to do multi-class classification for training data that is not of classification type.");
    if (std::exchange(vote_settings.scenario, VOTE_REGRESSION) != VOTE_REGRESSION)
      flush_warn(2, "Vote method changed to regression since learning scenario is OvA.\n");
  }

  // The weights are kept from run to run until the settings change or something else marks them as
  // dirty. They must be ready before find_route picks functions by weight.
  if (std::exchange(vote_control, vote_settings) != vote_settings) weights_dirty = true;
  if (weights_dirty) compute_weights();

  // AvA needs the task labels even with regression votes, to turn values into labels for the final
  // prediction and the task errors.
  const bool votes_for_labels =
      vote_control.scenario != VOTE_REGRESSION || working_set_type() == MULTI_CLASS_ALL_VS_ALL;
  if (votes_for_labels && task_labels.empty()) compute_task_labels();
}

void Tdecision_function_manager::run_team() {
  thread_times.assign(team_size(), {});
  const double start = wall_time();
  start_threads();
  const double finish = wall_time();

  // The overhead is the time in which not all threads are at work. If the team is started at 0,
  // its threads start at 0.1 and 0.3 and finish at 5.0 and 5.4, and control is back at 5.5, it is
  // 0.3 + 0.5 = 0.8.
  const double last_start = std::ranges::max(thread_times, {}, &Tthread_times::start).start;
  const double first_finish = std::ranges::min(thread_times, {}, &Tthread_times::finish).finish;
  test_info.thread_overhead_time += (last_start - start) + (finish - first_finish);
}

void Tdecision_function_manager::thread_entry() {
  thread_times[thread_id()].start = wall_time();
  const Tthread_chunk chunk = get_thread_chunk(test_set.size());
  // The task slots must be filled before the final prediction is made from them. No barrier is
  // needed in between, as both steps stay within the thread's own chunk.
  make_evaluations(form_parties(chunk));
  make_final_predictions(chunk);
  thread_times[thread_id()].finish = wall_time();
}

// Parties are formed per group of tasks. Across all tasks, hardly any two samples would have all their cells in common.
std::vector<Tparty> Tdecision_function_manager::form_parties(const Tthread_chunk& chunk) {
  const Tstopwatch watch(test_info.data_cell_assign_time, is_first_thread());
  std::vector<Tparty> parties;
  for (const std::vector<unsigned>& tasks : task_groups)
    for (Tsubset_info& samples : group_by_cells(chunk, tasks.front())) parties.push_back({tasks, std::move(samples)});
  return parties;
}

// Samples with the same list of cells share a map entry. If the task routes all samples alike, the
// list stays empty and the whole chunk becomes one group. No group is ever empty, which find_route
// relies on when it takes the first sample.
std::vector<Tsubset_info> Tdecision_function_manager::group_by_cells(const Tthread_chunk& chunk, unsigned task) const {
  const bool divides = !working_set_manager.routes_all_samples_alike(task);
  std::map<std::vector<unsigned>, Tsubset_info> samples_of_cells;
  std::vector<unsigned> cells;
  for (unsigned i = chunk.start_index; i < chunk.stop_index; i++) {
    cells.clear();
    if (divides) working_set_manager.append_cells_of_sample(test_set[i], task, cells);
    samples_of_cells[cells].push_back(i);
  }

  std::vector<Tsubset_info> groups;
  groups.reserve(samples_of_cells.size());
  for (auto& entry : samples_of_cells) groups.push_back(std::move(entry.second));
  return groups;
}

void Tdecision_function_manager::find_route(const Tparty& party, Troute& route) const {
  route.tasks = party.tasks;
  route.functions.clear();
  route.cells.clear();
  route.first_cell_of_task.assign(1, 0);

  std::vector<unsigned> cells;
  for (const unsigned task : party.tasks) {
    cells.clear();
    // One sample stands for the whole party, since its samples were grouped by having the same
    // cells.
    working_set_manager.append_cells_of_sample(test_set[party.test_samples.front()], task, cells);
    for (const unsigned cell : cells) {
      const unsigned first = first_function_of(task, cell);
      const unsigned start = route.functions.size();
      // Functions of weight 0 are not evaluated. If the first cell has the weights 0.5, 0 and 0.5,
      // two functions are kept and its range is 0 to 2. A cell that keeps none is dropped, so it
      // neither votes nor counts in the mean.
      for (unsigned function = first; function < first + number_of_folds_; function++)
        if (weights[function] > 0.0) route.functions.push_back(function);
      const unsigned stop = route.functions.size();
      if (start < stop) route.cells.push_back({start, stop, default_vote_of(decision_functions[first].labels)});
    }
    // This is added even if the task kept no cell, so that each task has a start and a stop; the
    // two are then equal.
    route.first_cell_of_task.push_back(route.cells.size());
  }
}

Tpadded_array Tdecision_function_manager::take_predictions() {
  Tpadded_array taken = std::move(predictions);
  end_run();
  return taken;
}

std::vector<double> Tdecision_function_manager::get_predictions_for_test_sample(unsigned test_sample) const {
  if (test_sample >= test_set.size())
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to get predictions for sample %d of a dataset that only contains %d samples.", test_sample,
               test_set.size());
  const std::size_t slots = number_of_all_tasks();
  return {predictions.begin() + test_sample * slots, predictions.begin() + test_sample * slots + slots};
}

}  // namespace nimbar
