// From the values of the decision functions to predictions.

#include <algorithm>

#include "foundation/console.h"
#include "foundation/data/dataset_info.h"
#include "foundation/data/moments.h"
#include "foundation/stopwatch.h"
#include "prediction/decision_function_manager.h"
#include "prediction/fold_weights.h"

namespace nimbar {

namespace {

// The votes on one test sample of a batch.
class Tballot {
 public:
  // Everything but the position is held by reference, so a ballot must not outlive the arguments
  // it was made from. The position counts within the batch, not within the test set.
  Tballot(const std::vector<double>& all_weights, const Troute& shared_route, const Tevaluations& batch,
          unsigned position)
      : weights(all_weights), route(shared_route), evaluations(batch), sample(position) {}

  // Cells have an equal say, whatever their size: weighted sums of 0.4 and 0.8 give 0.6.
  double mean_value(std::span<const Troute::Tcell> cells) const {
    double sum = 0.0;
    for (const Troute::Tcell& cell : cells) sum += weighted_sum(cell, [](double value) { return value; });
    return cells.empty() ? 0.0 : sum / cells.size();
  }

  int sum_of_votes(std::span<const Troute::Tcell> cells) const {
    int sum = 0;
    for (const Troute::Tcell& cell : cells) sum += vote_of(cell);
    return sum;
  }

  // The first cell wins if it stands against the last, and the default votes of all but the last add up to its vote.
  // Otherwise the result is 0.
  int break_tie(std::span<const Troute::Tcell> cells) const {
    // There must be at least one cell, or size() - 1 would wrap around; vote sees to that. If two
    // cells vote 1 and -1, the result is 1 when the default vote of the first is 1, and 0 when it
    // is -1.
    int default_votes = 0;
    for (const Troute::Tcell& cell : cells.first(cells.size() - 1)) default_votes += cell.default_vote;
    const int first = vote_of(cells.front());
    return first == -vote_of(cells.back()) && first == default_votes ? first : 0;
  }

 private:
  template <class Tmap>
  double weighted_sum(const Troute::Tcell& cell, Tmap map) const {
    // f counts within the route, as the evaluations do, while the weights are numbered like the
    // manager's decision functions. route.functions leads from one numbering to the other.
    double sum = 0.0;
    for (unsigned f = cell.start; f < cell.stop; f++)
      sum += weights[route.functions[f]] * map(evaluations.value(f, sample));
    return sum;
  }

  int vote_of(const Troute::Tcell& cell) const {
    // Only the sign of a value matters, and 0 votes for +1. With weights 0.5 and 0.5, the values
    // 0.2 and -3 give 0.5 - 0.5 = 0, so the default vote decides.
    const double sum = weighted_sum(cell, [](double value) { return 2 * (value >= 0.0) - 1; });
    return sum == 0.0 ? cell.default_vote : 2 * (sum > 0.0) - 1;
  }

  const std::vector<double>& weights;
  const Troute& route;
  const Tevaluations& evaluations;
  unsigned sample;
};

double most_frequent_label(const Tdataset& data, const Tsubset_info& positions) {
  const Tdataset_info info(data.subset(positions));
  return info.label_list.empty() ? 0.0 : info.label_list[info.most_frequent_label_index];
}

}  // namespace

// The weights are appended by task, then cell, then fold. This order must agree with the numbers
// from first_function_of, which find_route and display_weights use as indices into the list.
void Tdecision_function_manager::compute_weights() {
  weights.clear();
  for (unsigned task = 0; task < working_set_manager.number_of_tasks(); task++) {
    for (unsigned cell = 0; cell < working_set_manager.number_of_cells(task); cell++) {
      const unsigned cell_size = working_set_manager.size_of_working_set_of_cell(task, cell);
      for (const double weight : fold_weights(functions_of(task, cell), cell_size, vote_control))
        weights.push_back(weight);
      if (vote_control.weighted) display_weights(task, cell);
    }
  }
  weights_dirty = false;
}

void Tdecision_function_manager::display_weights(unsigned task, unsigned cell) const {
  working_set_manager.announce_cell(2, task, cell);
  for (unsigned fold = 0; fold < number_of_folds_; fold++) {
    const std::size_t function = first_function_of(task, cell) + fold;
    flush_info(2, "\nDecision function %d has validation error %1.4f which results in weight %1.4f.", fold + 1,
               error_in_vote(decision_functions[function], vote_control), weights[function]);
  }
  flush_info(2, "\n");
}

// A task that was not set up for classification has no labels of its own, and answers with the sign of its vote.
void Tdecision_function_manager::compute_task_labels() {
  // The list is built aside and moved in at the end. setup computes it only while task_labels is
  // empty, so a partial list left behind by an exception would later pass for a complete one.
  std::vector<Ttask_labels> found;
  for (unsigned task = 0; task < working_set_manager.number_of_tasks(); task++) {
    const std::vector<int>& labels = working_set_manager.get_labels_of_task(task);
    const Tsubset_info& working_set = working_set_manager.working_set_of_task(task);
    found.push_back({.negative = labels.empty() ? -1.0 : labels[0],
                     .positive = labels.empty() ? 1.0 : labels[1],
                     .default_label = training_labels.empty() ? 0.0 : most_frequent_label(training_set, working_set)});
  }
  task_labels = std::move(found);
}

void Tdecision_function_manager::convert_evaluations_to_predictions(const Troute& route,
                                                                    const Tevaluations& evaluations) {
  const Tstopwatch watch(test_info.prediction_combination_time, is_first_thread());
  const std::size_t slots = number_of_all_tasks();
  for (unsigned k = 0; k < route.tasks.size(); k++) {
    const unsigned slot = slot_of(route.tasks[k]);
    for (unsigned sample = 0; sample < evaluations.test_samples.size(); sample++) {
      // The batch position is first turned into the number of the sample in the test set. With 4
      // slots, sample 7 and slot 2 give entry 7 * 4 + 2 = 30.
      const std::size_t entry = evaluations.test_samples[sample] * slots + slot;
      const Tvote result = vote(route, k, evaluations, sample);
      predictions[entry] = result.prediction;
      if (result.tied) ties[entry] = true;
    }
  }
}

Tdecision_function_manager::Tvote Tdecision_function_manager::vote(const Troute& route, unsigned task_position,
                                                                   const Tevaluations& evaluations,
                                                                   unsigned sample) const {
  const Tballot ballot(weights, route, evaluations, sample);
  const std::span<const Troute::Tcell> cells = route.cells_of_task(task_position);
  if (vote_control.scenario == VOTE_REGRESSION) return {ballot.mean_value(cells), false};

  // Each cell adds 1 or -1, so a tie needs an even number of cells. Without cells the sum is 0 as
  // well, but that must not count as a tie, because break_tie needs a first and a last cell.
  const int sum = ballot.sum_of_votes(cells);
  const bool tied = sum == 0 && !cells.empty();
  return {task_labels[route.tasks[task_position]].of_vote(tied ? ballot.break_tie(cells) : sum), tied};
}

// Under VOTE_REGRESSION the slot has a bare value, which is turned into a label here. In the other
// scenarios vote has already stored a label, which must not be converted again.
double Tdecision_function_manager::label_of_prediction(unsigned task, double prediction) const {
  return vote_control.scenario == VOTE_REGRESSION ? task_labels[task].of_vote(prediction) : prediction;
}

void Tdecision_function_manager::make_final_predictions(const Tthread_chunk& chunk) {
  const Tstopwatch watch(test_info.error_computation_time, is_first_thread());
  if (working_set_type() == FULL_SET) return;
  if (working_set_type() == MULTI_CLASS_ONE_VS_ALL)
    make_final_predictions_best(chunk);
  else if (working_set_type() == BOOT_STRAP && vote_control.scenario == VOTE_REGRESSION)
    make_final_predictions_average(chunk);
  else
    make_final_predictions_most(chunk);
}

// The label that most tasks predict; in a tie, the smallest.
void Tdecision_function_manager::make_final_predictions_most(const Tthread_chunk& chunk) {
  // The list has the three labels of every task, so that lower_bound finds the place of a
  // predicted label. With the labels 1, 2 and 3, the predictions 1, 3 and 3 give the counts 1, 0
  // and 2, and so label 3. max_element returns the first of equal counts, hence the smallest
  // label.
  std::vector<double> labels;
  for (const Ttask_labels& task : task_labels)
    labels.insert(labels.end(), {task.negative, task.positive, task.default_label});
  std::ranges::sort(labels);
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());

  std::vector<unsigned> counts;
  for (unsigned i = chunk.start_index; i < chunk.stop_index; i++) {
    const std::span<double> slots = slots_of(i);
    counts.assign(labels.size(), 0);
    for (unsigned task = 0; task < task_labels.size(); task++)
      counts[std::ranges::lower_bound(labels, label_of_prediction(task, slots[task + 1])) - labels.begin()]++;
    slots[0] = labels[std::ranges::max_element(counts) - counts.begin()];
  }
}

// The label of the first task with the largest value.
void Tdecision_function_manager::make_final_predictions_best(const Tthread_chunk& chunk) {
  for (unsigned i = chunk.start_index; i < chunk.stop_index; i++) {
    const std::span<double> slots = slots_of(i);
    // Without slot 0, the position in the span is the number of the task: the values -0.3, 0.4 and
    // 0.4 give task 1.
    const std::span<double> tasks = slots.subspan(1);
    slots[0] = label_of_OvA_task(std::ranges::max_element(tasks) - tasks.begin());
  }
}

void Tdecision_function_manager::make_final_predictions_average(const Tthread_chunk& chunk) {
  for (unsigned i = chunk.start_index; i < chunk.stop_index; i++) {
    const std::span<double> slots = slots_of(i);
    // Slot 0 must stay out of the mean: it is the target, and may still have the value of an
    // earlier run.
    slots[0] = mean_of(slots.subspan(1));
  }
}

std::span<double> Tdecision_function_manager::slots_of(unsigned test_sample) {
  const std::size_t slots = number_of_all_tasks();
  return {predictions.data() + test_sample * slots, slots};
}

}  // namespace nimbar
