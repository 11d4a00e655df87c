/*
 * Predicts a test set with the decision functions in memory or with those of a solution file, and
 * hands the predictions out afterwards. A test checks settings and labels, cuts the set into
 * chunks that fit a memory budget, and scales and predicts them one after the other while it
 * gathers predictions and weighted errors. The predictions are stored row by row, one row per
 * sample, with slots_of_predictions as the row length. The two must change together, because the
 * getters compute their indices from both. A solution that was read and the new run information
 * reach the object only after the outputs are committed.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/console.h"
#include "foundation/finite.h"
#include "foundation/io/file.h"
#include "foundation/io/run_files.h"
#include "foundation/io/text_record.h"
#include "foundation/stopwatch.h"
#include "prediction/svm_manager.h"

namespace nimbar {

namespace {

// Cuts the test samples into chunks of nearly equal length, so that the values of a chunk fit into a memory budget.
class Tchunks {
 public:
  Tchunks(unsigned test_size, std::uint64_t values_per_sample, std::uint64_t budget_in_MB) : size(test_size) {
    // The outer max keeps the limit at one sample when even that exceeds the budget. A budget of
    // 2048 MB with 1000 values per sample gives 2^31 / 8000 = 268435 samples. values_per_sample is
    // a divisor and must not be zero.
    const std::uint64_t longest =
        std::max<std::uint64_t>(1, (budget_in_MB << 20) / (sizeof(double) * values_per_sample));
    // Spreads the samples evenly instead of leaving a short rest. For 1000000 samples and a limit
    // of 268435 this is 1000000 / 4 + 1 = 250001, hence three chunks of that length and one of
    // 249997. The result never exceeds the limit, and it is at least 1 even for an empty set, so
    // that count() can divide by it.
    length = size / (size / longest + 1) + 1;
  }

  unsigned count() const { return divided_upwards(size, length); }
  // The minimum ends the last chunk at the last sample, as chunk * length may lie beyond it.
  std::size_t start(unsigned chunk) const { return std::min(chunk * length, size); }
  Tsubset_info positions(unsigned chunk) const { return positions_between(start(chunk), start(chunk + 1)); }

 private:
  std::uint64_t size;
  std::uint64_t length;
};

// Shares that add up to 1 turn the sums into the error of the whole set: chunks of 3 and 1 samples
// with errors 0.2 and 0.6 give 0.75 * 0.2 + 0.25 * 0.6 = 0.3. The first chunk sets the number of
// slots, and later ones must bring as many.
void add_share(std::vector<Tsvm_train_val_info>& sums, double share, std::vector<Tsvm_train_val_info> errors) {
  for (Tsvm_train_val_info& error : errors) error *= share;
  if (sums.empty())
    sums = std::move(errors);
  else
    for (unsigned slot = 0; slot < sums.size(); slot++) sums[slot] += errors[slot];
}

void check_for_overflow(std::span<const double> predictions, const std::vector<Tsvm_train_val_info>* errors) {
  const auto is_finite = [](const Tsvm_train_val_info& slot) {
    return all_finite(std::array{slot.val_error, slot.neg_val_error, slot.pos_val_error});
  };
  if (!all_finite(predictions))
    flush_exit(ERROR_DATA_MISMATCH, "The predictions overflow: labels or coordinates are too large.");
  // The errors are null for a test set without labels.
  if (errors != nullptr && !std::ranges::all_of(*errors, is_finite))
    flush_exit(ERROR_DATA_MISMATCH, "The test errors overflow: labels or weights are too large.");
}

}  // namespace

// The decision functions of a solution file predict before the object takes them over, and only a test that succeeds
// changes the object.
void Tsvm_manager::test(const Tdataset& test_set, const Ttest_control& control, Tsvm_full_test_info& info,
                        const Tlast_step& last_step) {
  info = {};
  check_run_files(control.files());
  // Without labels there is nothing to compare with, so the label checks and the errors are both
  // left out.
  const bool labeled = !test_set.empty() && !test_set.is_unsupervised_data();
  if (labeled && !test_set.is_classification_data() && control.vote_control.scenario != VOTE_REGRESSION)
    flush_exit(ERROR_DATA_STRUCTURE, "Non-classification data requires vote_scenario = %d.", VOTE_REGRESSION);

  std::optional<Tstored_solution> stored;
  if (!control.sol_filename.empty()) stored = read_solution(control.sol_filename, info.file_time);
  // Both references may point into `stored`, so it has to stay intact until the object adopts it
  // at the end.
  Tsvm_decision_function_manager& manager = stored ? stored->decision_function_manager : decision_function_manager;
  const Ttraining_data& model_data = stored ? stored->data : data;
  manager.check_can_predict();

  // The clock starts after the solution file has been read; that reading counts as file time, not
  // as test time.
  const double start = wall_time();
  model_data.check_test_set(test_set);
  if (labeled) manager.check_test_labels(test_set, control.vote_control.scenario, control.loss_control);
  info.number_of_tasks = manager.get_working_set_manager().number_of_tasks();
  info.number_of_all_tasks = manager.number_of_all_tasks();
  Tsvm_test_info test_info;
  Tpadded_array rows = predict_in_chunks(manager, model_data.scaling(), test_set, control, test_info,
                                         labeled ? &info.test_errors : nullptr);
  test_info.full_test_time = info.full_time = wall_time() - start;

  // Works on a copy, so that a failure further down leaves the run information of the object as it
  // was.
  Tfull_run_info new_run_info = run_info;
  if (stored && stored->new_data) describe_data(new_run_info, model_data, stored->new_data->number_of_labels);
  new_run_info.test_set_size = test_set.size();
  record_test(new_run_info, test_info, info);
  test_info.display(DISPLAY_DETAILED, 2);
  Tappending_file summary_log(control.summary_log_filename);
  file_write_bytes(summary_log.get(), new_run_info.displaystring_post_test());

  // The caller's last step may read the predictions.
  unsigned slots = info.number_of_all_tasks;
  // After the swaps the locals hold the previous predictions and their row length, which is what
  // the handler needs to swap them back.
  std::swap(predictions, rows);
  std::swap(slots_of_predictions, slots);
  try {
    if (last_step.work) last_step.work();
    commit_outputs({&summary_log}, last_step);
  } catch (...) {
    std::swap(predictions, rows);
    std::swap(slots_of_predictions, slots);
    throw;
  }
  // Moves from `stored`, after which `manager` and `model_data` must no longer be used if they
  // refer to it.
  if (stored) adopt_solution(std::move(*stored));
  run_info = std::move(new_run_info);
}

// The errors, if they are asked for, are those of the chunks, weighted by their sizes.
Tpadded_array Tsvm_manager::predict_in_chunks(Tsvm_decision_function_manager& manager, const Tscaling& scaling,
                                              const Tdataset& test_set, const Ttest_control& control,
                                              Tsvm_test_info& test_info, std::vector<Tsvm_train_val_info>* errors) {
  const std::size_t slots = manager.number_of_all_tasks();
  // The sum is formed in 64 bits, since it is multiplied further when the chunk length is
  // computed.
  const Tchunks chunks(test_set.size(),
                       std::uint64_t{manager.size()} + manager.get_working_set_manager().number_of_tasks(),
                       control.max_test_chunk_memory_in_MB);
  const bool is_divided = chunks.count() > 1;
  // Only a divided test needs a buffer to collect its chunks. A single chunk hands over its own
  // array below, which saves holding the predictions twice.
  Tpadded_array rows(is_divided ? test_set.size() * slots : 0);

  for (unsigned k = 0; k < chunks.count(); k++) {
    // Scaling chunk by chunk avoids a scaled copy of the whole test set.
    const Tdataset chunk = scaling.apply(test_set.subset(chunks.positions(k)));
    if (is_divided)
      flush_info(1, "\nComputing predictions for test chunk %d/%d of size %d.", k + 1, chunks.count(), chunk.size());
    manager.make_predictions(chunk, control.vote_control, control.parallel_control, test_info);
    // The errors of a chunk are computed before its predictions are taken from the manager. The
    // cast makes the share a floating-point quotient; an integer one would be 0 for any chunk
    // shorter than the set.
    if (errors != nullptr)
      add_share(*errors, static_cast<double>(chunk.size()) / test_set.size(),
                manager.compute_errors_of_chunk(control.loss_control, control.vote_control.use_weights_from_training));

    // Rows of earlier chunks come first: with 3 slots, a chunk that starts at sample 4 is copied
    // to index 12 onwards.
    if (is_divided)
      std::ranges::copy(manager.take_predictions(), rows.begin() + chunks.start(k) * slots);
    else
      rows = manager.take_predictions();
  }
  if (is_divided) flush_info(1, "\n");

  check_for_overflow(rows, errors);
  return rows;
}

void Tsvm_manager::record_test(Tfull_run_info& run_info, const Tsvm_test_info& test_info,
                               const Tsvm_full_test_info& info) {
  run_info.test_full_time = info.full_time;
  run_info.test_time = test_info.test_time;
  run_info.test_cell_assign_time = test_info.data_cell_assign_time;
  run_info.test_kernel_time = test_info.init_kernels_time + test_info.pre_kernel_time + test_info.kernel_time;
  run_info.test_eval_time = test_info.decision_function_time;
  run_info.test_misc_time = test_info.misc_data_prep_time + test_info.prediction_combination_time +
                            test_info.data_convert_time + test_info.SVs_determine_time;
  for (const Tsvm_train_val_info& errors : info.test_errors) run_info.test_errors.push_back(errors.val_error);
}

std::vector<double> Tsvm_manager::get_predictions_for_task(unsigned slot) const {
  // Before any test there is no row length yet, so the task number is checked against the tasks of
  // the model. A row length of zero refuses every slot, which also protects the division below.
  const unsigned slots = predictions.empty() ? number_of_all_tasks() : slots_of_predictions;
  if (slot >= slots)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to get predictions for task %d but only %d tasks have been considered.",
               slot, slots);
  if (predictions.empty())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to get predictions, but no predictions have been computed, yet.");

  std::vector<double> column(predictions.size() / slots);
  // Picks one value from each row: with 3 slots, slot 1 reads the entries 1, 4, 7 and so on.
  for (std::size_t i = 0; i < column.size(); i++) column[i] = predictions[i * slots + slot];
  return column;
}

std::vector<double> Tsvm_manager::get_predictions_for_test_sample(unsigned sample) const {
  const std::size_t slots = slots_of_predictions;
  const unsigned samples = predictions.size() / slots;
  if (sample >= samples)
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to access prediction for sample %d, but there are only %d predictions\navailable.", sample,
               samples);
  // The values of a sample lie side by side, so its row is one range: with 3 slots, sample 2 has
  // the entries 6 to 8. The caller gets a copy, which a later test does not change.
  const std::span<const double> row = get_predictions().subspan(sample * slots, slots);
  return {row.begin(), row.end()};
}

}  // namespace nimbar
