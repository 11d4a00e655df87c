/*
 * Solves for coefficients between 0 and C times the class weight, with the labels inside the
 * training kernel and a linear term of all ones. A fold is checked and split by class first, then
 * each start sets the box, repairs the gradient and computes the gap. Kernel sums per class,
 * prepared once per line, give the validation predictions of a full box without further rows. The
 * class errors come last, and those of validation may fall back on those of training.
 */
#include "solvers/hinge_svm.h"

#include <algorithm>
#include <cmath>

#include "foundation/console.h"
#include "foundation/stopwatch.h"
#include "solvers/start_methods.h"

namespace nimbar {

namespace {

// The share of the samples of one class that are predicted as the other. A prediction of 0 is a positive one.
double class_error(double class_label, const Tpadded_array& labels, const Tpadded_array& predictions, double offset,
                   double if_absent) {
  unsigned count = 0, errors = 0;
  for (std::size_t i = 0; i < labels.size(); i++) {
    const bool is_member = labels[i] == class_label;
    count += is_member;
    errors += is_member & ((predictions[i] + offset >= 0.0) != (class_label > 0.0));
  }
  // An absent class would give 0 / 0, so the caller chooses its error.
  return count > 0 ? static_cast<double>(errors) / count : if_absent;
}

// NaN is refused as well, since it compares unequal to 1. The splits by sign and the class errors
// rely on labels of exactly -1 and 1.
void check_labels(const Tpadded_array& labels) {
  for (const double label : labels)
    if (std::abs(label) != 1.0)
      flush_exit(ERROR_DATA_MISMATCH, "The hinge solver needs the labels -1 and 1, but the data has the label %g.",
                 label);
}

}  // namespace

void Thinge_svm::prepare_fold() {
  check_labels(training_label_ALGD);
  check_labels(validation_label_ALGD);
  // Creates the label array and picks a clipping, so the two settings below must come after it.
  Tbox_svm::prepare_fold();
  std::ranges::fill(scaled_label_ALGD, 1.0);
  solver_clipping = 1.0;

  neg_samples.clear();
  pos_samples.clear();
  for (unsigned i = 0; i < training_set_size; i++)
    (training_label_ALGD[i] < 0.0 ? neg_samples : pos_samples).push_back({i, 1.0});
  validation_neg_sum_ALGD = validation_pos_sum_ALGD = Tpadded_array(validation_set_size);
}

void Thinge_svm::initialize_new_weight_and_lambda_line(Tsvm_train_val_info& info) {
  Tbox_svm::initialize_new_weight_and_lambda_line(info);
  // Only a full start reads these sums. They contain no C and no class weight, so they serve the
  // whole line.
  if (solver_control.cold_start != SOLVER_INIT_FULL && solver_control.warm_start != SOLVER_INIT_FULL) return;

  const Tstopwatch watch(info.val_time, is_first_thread());
  validation_kernel->sum_rows(neg_samples, validation_chunk(), validation_neg_sum_ALGD.data());
  validation_kernel->sum_rows(pos_samples, validation_chunk(), validation_pos_sum_ALGD.data());
  sync_threads();
}

void Thinge_svm::initialize_solver(unsigned init_method, Tsvm_train_val_info& info) {
  // Relies on the order of the enumerators. A method let through by mistake would reach the
  // default branch of plan_start and be run as a scaling of the box.
  if (init_method > (is_cold_start() ? SOLVER_INIT_FULL : SOLVER_INIT_SHRINK))
    exit_on_unknown_start_method(init_method, "hinge-SVM");

  const Tstopwatch watch(info.init_time, is_first_thread());
  start_in_box(init_method, info);
  // Needs the new bounds, which start_in_box has set by now.
  if (init_method == SOLVER_INIT_FULL) predict_full_box(info);
  if (is_first_thread()) finish_start(dual(), init_method);
}

void Thinge_svm::set_bounds(const Tsvm_train_val_info& info) {
  if (!is_cold_start()) {
    // The boxes have been swapped, so the old one holds the previous bounds: from C = 0.5 to C =
    // 2, a bound of 1.5 becomes 6. The weights are not read again, so they must stay the same
    // until the next cold start.
    std::ranges::transform(old_box_ALGD, box_ALGD.begin(), [x = C / old_C](double bound) { return bound * x; });
    return;
  }
  for (const double weight : {info.neg_weight, info.pos_weight})
    if (!(std::isfinite(weight) && weight >= 0.0))
      flush_exit(ERROR_DATA_MISMATCH, "Trying to train with the class weight %g.", weight);
  for (unsigned i = 0; i < training_set_size; i++)
    box_ALGD[i] = C * (training_label_ALGD[i] < 0.0 ? info.neg_weight : info.pos_weight);
}

void Thinge_svm::predict_full_box(const Tsvm_train_val_info& info) {
  const Tthread_chunk samples = training_chunk();
  for (unsigned i = samples.start_index; i < samples.stop_index; i++) {
    // The signed coefficients are recorded along with the predictions below, so that both describe
    // the full box.
    old_solution_ALGD[i] = box_ALGD[i] * training_label_ALGD[i];
    is_in_old_solution[i] = true;
  }

  const Tthread_chunk chunk = validation_chunk();
  // Within a class all coefficients are equal, so C and the weight factor out. With C = 2, weights
  // 1 (positive) and 0.5 (negative) and sums 3 and 4, the prediction is 6 - 4 = 2.
  for (unsigned v = chunk.start_index; v < chunk.stop_index; v++)
    validation_prediction_ALGD[v] =
        C * info.pos_weight * validation_pos_sum_ALGD[v] - C * info.neg_weight * validation_neg_sum_ALGD[v];
  sync_threads();
}

void Thinge_svm::build_solution(Tsvm_train_val_info& info) {
  build_SV_list(info, [&](unsigned i) { return training_label_ALGD[i]; });
  // Used only when nothing was solved; a tie goes to the label 1.
  const double majority = pos_samples.size() < neg_samples.size() ? -1.0 : 1.0;
  offset = is_too_small() ? majority : 0.0;
  build_bSV_list(info);
}

// Only counts the coefficients at their upper bound, since nothing needs to know which they are.
void Thinge_svm::build_bSV_list(Tsvm_train_val_info& info) const {
  info.bSVs = 0;
  // Exact comparison works because a clipped step stores the bound itself. A coefficient of 0
  // counts too if its bound is 0.
  for (unsigned i = 0; i < training_set_size; i++) info.bSVs += coefficient_ALGD[i] == box_ALGD[i];
}

void Thinge_svm::compute_train_predictions() {
  // The gradient is 1 - label * prediction, and the label is its own inverse. The label -1 with
  // gradient 0.25 gives -0.75.
  for (unsigned i = 0; i < training_set_size; i++)
    training_prediction_ALGD[i] = training_label_ALGD[i] * (1.0 - gradient_ALGD[i]);
}

void Thinge_svm::get_train_error(Tsvm_train_val_info& info) const {
  Tbox_svm::get_train_error(info);
  info.neg_train_error = class_error(-1.0, training_label_ALGD, training_prediction_ALGD, offset, 0.0);
  info.pos_train_error = class_error(1.0, training_label_ALGD, training_prediction_ALGD, offset, 0.0);
}

void Thinge_svm::get_val_error(Tsvm_train_val_info& info) const {
  Tbox_svm::get_val_error(info);
  // Without validation samples of a class its training error stands in, so get_train_error must
  // have filled this info before.
  info.neg_val_error =
      class_error(-1.0, validation_label_ALGD, validation_prediction_ALGD, offset, info.neg_train_error);
  info.pos_val_error =
      class_error(1.0, validation_label_ALGD, validation_prediction_ALGD, offset, info.pos_train_error);
}

}  // namespace nimbar
