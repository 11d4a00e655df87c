/*
 * Carries an SVM through the points of a training grid with a team of threads. For each point,
 * thread 0 derives C and the stopping tolerance from lambda, all threads prepare the start, and
 * thread 0 solves. The team then moves the validation predictions from the old solution to the new
 * one, and thread 0 takes the errors. `old_C` holds the state of a lambda line: resetting it makes
 * the next run a cold start.
 */
#include "kernel/basic_svm.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/console.h"
#include "foundation/finite.h"
#include "foundation/stopwatch.h"

namespace nimbar {

namespace {

// Equal samples with different labels get coefficients of the order of C, which cancel in a prediction. Beyond this
// bound the rounding errors that they leave would drown it.
constexpr double largest_C = 1e12;

// Relies on the order of the constants: what lies below SOLVER_INIT_KEEP has no path, and any
// other method except the two named here counts as forward.
unsigned lambda_path_mode_of(int warm_start) {
  if (warm_start < SOLVER_INIT_KEEP) return LAMBDA_PATH_NONE;
  const bool shrinks = warm_start == SOLVER_INIT_SCALE_INVERSE || warm_start == SOLVER_INIT_SHRINK;
  return shrinks ? LAMBDA_PATH_BACKWARD : LAMBDA_PATH_FORWARD;
}

void check_finite_and_positive(const char* name, double value) {
  if (!(std::isfinite(value) && value > 0.0))
    flush_exit(ERROR_DATA_MISMATCH, "Trying to train with %s = %g, which is not a finite, positive number.", name,
               value);
}

void multiply(Tpadded_array& values, const Tthread_chunk& chunk, double factor) {
  for (unsigned i = chunk.start_index; i < chunk.stop_index; i++) values[i] *= factor;
}

void set_to_zero(Tpadded_array& values, const Tthread_chunk& chunk) {
  std::fill_n(values.begin() + chunk.start_index, chunk.length, 0.0);
}

}  // namespace

void Tbasic_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  // Has to precede reserve_for, which is given the same control.
  control.lambda_path_mode = lambda_path_mode_of(control.warm_start);
  reserve_for(control, parallel);
}

void Tbasic_svm::load(Tkernel* training, Tkernel* validation) {
  on_first_thread([&] {
    take_fold(training, validation);
    prepare_fold();
  });
}

void Tbasic_svm::take_fold(Tkernel* training, Tkernel* validation) {
  training_kernel = training;
  validation_kernel = validation;
  training_set_size = training->get_row_set_size();
  validation_set_size = validation->get_col_set_size();

  training_label_ALGD = training->get_row_labels_ALGD();
  validation_label_ALGD = validation->get_col_labels_ALGD();
  // std::ranges::min and max need at least one element, hence the test for an empty fold.
  min_label = training_set_size > 0 ? std::ranges::min(training_label_ALGD) : 0.0;
  max_label = training_set_size > 0 ? std::ranges::max(training_label_ALGD) : 0.0;
  // Halving before subtracting keeps the range of very large labels from overflowing. Labels from
  // -1 to 3 give 1.5 - (-0.5) = 2; equal labels give 1, so that the scale is never 0.
  label_scale = max_label / 2 > min_label / 2 ? max_label / 2 - min_label / 2 : 1.0;
  labels_are_binary = std::ranges::all_of(training_label_ALGD, [](double label) { return std::abs(label) == 1.0; });

  coefficient_ALGD = training_prediction_ALGD = old_solution_ALGD = Tpadded_array(training_set_size);
  is_in_old_solution.assign(training_set_size, false);
  validation_prediction_ALGD = Tpadded_array(validation_set_size);
  new_solution.reserve(training_set_size);
  // A sample adds at most one change, so list_changes never has to reallocate.
  changes.reserve(training_set_size);
  offset = 0.0;
  old_C = no_old_C;
}

void Tbasic_svm::initialize_new_weight_and_lambda_line(Tsvm_train_val_info& info) {
  const Tstopwatch watch(info.val_time, is_first_thread());
  if (is_first_thread()) new_solution.resize(0);
  const Tthread_chunk samples = training_chunk();
  // The predictions belong to the kernel of the previous gamma, so they are cleared together with
  // the coefficients behind them. The next run then adds its solution to zeros.
  set_to_zero(old_solution_ALGD, samples);
  std::fill_n(is_in_old_solution.begin() + samples.start_index, samples.length, false);
  set_to_zero(validation_prediction_ALGD, validation_chunk());
  sync_threads();
}

void Tbasic_svm::initialize_new_lambda_line(Tsvm_train_val_info& /*info*/) {
  // The old solution and its validation predictions stay: the kernel is the same, so the next run
  // still pays only for the differences.
  on_first_thread([&] { old_C = no_old_C; });
}

void Tbasic_svm::run_solver(Tsvm_train_val_info& info, Tsvm_solution& solution) {
  // No barrier follows here; initialize_solver has to place it before other threads read C. The
  // choice of the start below needs none, because `old_C` was last written before a barrier.
  if (is_first_thread()) take_grid_point(info);
  if (training_set_size > 0)
    initialize_solver(is_cold_start() ? solver_control.cold_start : solver_control.warm_start, info);

  if (is_first_thread()) {
    solve(info);
    if (solver_control.keep_solution) solution = new_solution.without_sample_numbers();
  }
  {
    const Tstopwatch watch(info.val_time, is_first_thread());
    // The other threads must not go on before the list is complete, since all of them read it in
    // compute_val_predictions.
    on_first_thread([&] { list_changes(info); });
    compute_val_predictions();
    if (is_first_thread()) compute_errors(info);
  }
  on_first_thread([&] {
    info.display(DISPLAY_DETAILED, 2);
    old_C = C;
  });
}

void Tbasic_svm::take_grid_point(const Tsvm_train_val_info& info) {
  check_finite_and_positive("gamma", info.gamma);
  check_finite_and_positive("lambda", info.lambda);

  if (!solver_control.loss_weights_are_set) loss_function.set_weights(info.neg_weight, info.pos_weight);
  const double requested_clipping = solver_control.loss_control.clipp_value;
  validation_clipping = requested_clipping == clip_at_largest_label ? std::max(std::abs(min_label), std::abs(max_label))
                                                                    : requested_clipping;
  loss_function.set_clipp_value(validation_clipping);
  // Without samples the divisions below would be by zero; C keeps its value.
  if (training_set_size == 0) return;

  // Tests the C that was asked for, before the bound is applied: a lambda so small that C becomes
  // infinite is refused, not raised.
  check_finite_and_positive("C", 1.0 / (2.0 * info.lambda * training_set_size));
  // Raises lambda just enough to keep C within the bound. With 1000 samples the smallest lambda
  // used is 5e-16, which gives C = 1e12. The record keeps the requested lambda.
  const double lambda = std::max(info.lambda, 1.0 / (2.0 * largest_C * training_set_size));
  C = 1.0 / (2.0 * lambda * training_set_size);
  // Equals the tolerance of the settings times C times the number of samples: 0.001 with lambda =
  // 0.005 and 100 samples gives C = 1 and 0.1.
  stop_eps = solver_control.stop_eps / (2.0 * lambda);
  flush_info(4,
             "\nType %d, C = %f, stop_eps = %f, lambda = %f, Suggested solver clipping at %f, Suggested validation "
             "clipping at %f, Train size %d",
             solver_control.solver_type, C, stop_eps, info.lambda, solver_control.clipp_value, requested_clipping,
             training_set_size);
}

void Tbasic_svm::solve(Tsvm_train_val_info& info) {
  info.train_time = 0.0;
  info.SVs = 0;
  if (training_set_size > 0) {
    {
      // The block ends the watch before build_solution, which is not part of the training time.
      const Tstopwatch watch(info.train_time);
      core_solver(info);
    }
    build_solution(info);
  }
  new_solution.set_prediction_modifiers(offset, validation_clipping);
  new_solution.set_weights(info.neg_weight, info.pos_weight);
}

void Tbasic_svm::build_solution(Tsvm_train_val_info& info) {
  // Takes the coefficients back to the units of the labels: with a scale of 2, 0.25 becomes 0.5.
  build_SV_list(info, [&](unsigned) { return label_scale; });
  offset = label_offset;
}

void Tbasic_svm::list_changes(Tsvm_train_val_info& info) {
  changes.clear();
  if (validation_set_size == 0) return;

  // Walks through samples and solution side by side, which needs ascending indices in
  // `new_solution`. An override of build_solution must keep that order, or the walk would stall
  // and take later support vectors for dropped ones.
  unsigned next = 0;
  for (unsigned i = 0; i < training_set_size; i++) {
    const bool is_SV = next < new_solution.size() && new_solution.index[next] == i;
    const double coefficient = is_SV ? new_solution.coefficient[next++] : 0.0;
    // From {2: 0.5, 5: 1.0} to {2: 0.5, 7: 0.25} the changes are (5, -1.0) and (7, 0.25); sample 2
    // costs no kernel row.
    if (is_SV ? coefficient != old_solution_ALGD[i] : is_in_old_solution[i] != 0)
      changes.push_back({i, coefficient - old_solution_ALGD[i]});
    old_solution_ALGD[i] = coefficient;
    is_in_old_solution[i] = is_SV;
  }
  info.val_iterations = changes.size();
}

void Tbasic_svm::compute_val_predictions() {
  if (new_solution.size() == 0)
    set_to_zero(validation_prediction_ALGD, validation_chunk());  // taking the rows away would leave their rounding
  else
    validation_kernel->add_rows(changes, validation_chunk(), validation_prediction_ALGD.data());
  // Thread 0 reads the predictions of all chunks next, in compute_errors.
  sync_threads();
}

// Predictions are linear in the coefficients, so one factor for both keeps them matched without a
// kernel row. There is no barrier at the end; the caller has to add one before reading other
// chunks.
void Tbasic_svm::scale_predictions(double factor) {
  multiply(old_solution_ALGD, training_chunk(), factor);
  multiply(validation_prediction_ALGD, validation_chunk(), factor);
}

void Tbasic_svm::compute_errors(Tsvm_train_val_info& info) {
  if (training_set_size == 0) {
    info.train_error = info.neg_train_error = info.pos_train_error = ERROR_NOT_COMPUTED;
    info.val_error = info.neg_val_error = info.pos_val_error = ERROR_NOT_COMPUTED;
    return;
  }
  compute_train_predictions();
  get_train_error(info);
  // Has to follow get_train_error, whose result stands in when there are no validation samples.
  get_val_error(info);
  check_for_overflow(info);
}

// Clipping can hide an infinite coefficient from the errors.
void Tbasic_svm::check_for_overflow(const Tsvm_train_val_info& info) const {
  if (all_finite(std::array{info.train_error, info.val_error, offset}) && all_finite(new_solution.coefficient)) return;
  flush_exit(ERROR_DATA_MISMATCH,
             "Training with gamma = %g and lambda = %g overflows: labels or weights are too large.", info.gamma,
             info.lambda);
}

void Tbasic_svm::get_train_error(Tsvm_train_val_info& info) const {
  info.train_error = mean_loss(training_label_ALGD, training_prediction_ALGD);
}

void Tbasic_svm::get_val_error(Tsvm_train_val_info& info) const {
  info.val_error =
      validation_set_size > 0 ? mean_loss(validation_label_ALGD, validation_prediction_ALGD) : info.train_error;
}

double Tbasic_svm::mean_loss(const Tpadded_array& labels, const Tpadded_array& predictions) const {
  double sum = 0.0;
  // The stored predictions lack the offset. It is added here, before the loss function clips the
  // sum.
  for (std::size_t i = 0; i < labels.size(); i++) sum += loss_function.evaluate(labels[i], predictions[i] + offset);
  return sum / static_cast<double>(labels.size());
}

Tthread_chunk Tbasic_svm::training_chunk() const {
  if (!training_kernel->is_cached()) return get_thread_chunk(training_set_size, block_length);
  // Threads other than 0 get an empty piece, so their loops over it do nothing.
  const unsigned length = is_first_thread() ? training_set_size : 0;
  return {thread_id(), 0, length, padded_length(length), length};
}

}  // namespace nimbar
