/*
 * Moves labels into the units of the dual and back, and sets coefficients and gradient at a start.
 * The gradient is the scaled label minus the kernel part, so training predictions are read off it
 * without kernel rows. The scaled labels must therefore be in place before a start from zero
 * copies them into the gradient.
 */
#include "solvers/basic_2D_svm.h"

#include "foundation/console.h"
#include "solvers/start_methods.h"

namespace nimbar {

void Tbasic_2D_svm::reserve(Tsvm_solver_control& control, const Tparallel_control& parallel) {
  if (control.wss_method == WSS_UNSET) control.wss_method = WSS_WITH_NNS;
  constexpr int default_NNs = 10;
  int& NNs = control.training_kernel_control.NNs;
  // Settled only once the method is known, and a value set by the caller stays. An unset method
  // thus leads to 10, and a method other than WSS_WITH_NNS to 0.
  if (NNs == solver_default_NNs) NNs = control.wss_method == WSS_WITH_NNS ? default_NNs : 0;
  Tbasic_svm::reserve(control, parallel);
}

void Tbasic_2D_svm::prepare_fold() {
  scaled_label_ALGD = gradient_ALGD = Tpadded_array(training_set_size);
  const double own_choice = labels_are_binary ? 1.0 : no_clipping;
  solver_clipping = solver_control.clipp_value == clip_at_largest_label ? own_choice : solver_control.clipping;
}

void Tbasic_2D_svm::centre_labels(double centre) {
  label_offset = centre;
  for (unsigned i = 0; i < training_set_size; i++)
    scaled_label_ALGD[i] = (training_label_ALGD[i] - label_offset) / label_scale;
}

Tclipping Tbasic_2D_svm::clipping() const {
  if (solver_clipping == no_clipping) return {};
  // The bounds pass through the same map as the labels: clipping at 1 with offset 0.5 and scale
  // 0.5 gives the range from -3 to 1.
  return {scaled_label_ALGD.data(), (-solver_clipping - label_offset) / label_scale,
          (solver_clipping - label_offset) / label_scale};
}

double Tbasic_2D_svm::level_of(const Tsvm_train_val_info& info) {
  const double tau = info.pos_weight / (info.pos_weight + info.neg_weight);
  // Written as a negation so that NaN is refused too, as from two weights of 0. Weights of 1
  // (negative) and 3 (positive) give 0.75.
  if (!(tau >= 0.0 && tau <= 1.0))
    flush_exit(ERROR_DATA_MISMATCH, "Trying to train with the weights %g and %g, which define no level tau.",
               info.neg_weight, info.pos_weight);
  return tau;
}

void Tbasic_2D_svm::init_zero(const Tthread_chunk& chunk) {
  for (unsigned i = chunk.start_index; i < chunk.stop_index; i++) {
    coefficient_ALGD[i] = 0.0;
    gradient_ALGD[i] = scaled_label_ALGD[i];
  }
}

void Tbasic_2D_svm::start_without_box(unsigned init_method, const char* solver_name, Tsvm_train_val_info& info) {
  if (is_first_thread()) info.init_iterations = 1;
  if (init_method == SOLVER_INIT_KEEP) return;
  if (init_method != SOLVER_INIT_ZERO) exit_on_unknown_start_method(init_method, solver_name);
  // Each thread fills its own chunk; the sync completes the arrays before thread 0 computes the
  // gap.
  init_zero(training_chunk());
  sync_threads();
}

void Tbasic_2D_svm::report_start(unsigned init_method, Tnorm_etc_sign shown) const {
  const Tgap_terms& gap = start.gap;
  // Taken from 0 rather than negated, so that a norm_etc of 0 shows as 0 and not as -0.
  const double norm_etc = shown == Tnorm_etc_sign::negated ? 0.0 - gap.norm_etc : gap.norm_etc;
  flush_info(4,
             "\nInit method %d. norm_etc = %f, slack_sum = %f, pd_gap = %f, Solver clipping at %f, Validation clipping "
             "at %f",
             init_method, norm_etc, gap.slack_sum, gap.pd_gap(), solver_clipping, validation_clipping);
}

void Tbasic_2D_svm::switch_to_average_vote() {
  // Clears coefficients that a start may have kept, so that the training predictions become 0.
  init_zero({.start_index = 0, .stop_index = training_set_size});
  flush_info(4, "Switching to average vote since the training set size is not greater than %d.", block_length);
}

void Tbasic_2D_svm::compute_train_predictions() {
  for (unsigned i = 0; i < training_set_size; i++)
    training_prediction_ALGD[i] = label_scale * (scaled_label_ALGD[i] - gradient_ALGD[i]);
}

}  // namespace nimbar
