#include "solvers/box_svm.h"

#include <algorithm>
#include <utility>

namespace nimbar {

void Tbox_svm::prepare_fold() {
  Tbasic_2D_svm::prepare_fold();
  box_ALGD = old_box_ALGD = Tpadded_array(training_set_size);
}

void Tbox_svm::start_in_box(unsigned init_method, Tsvm_train_val_info& info) {
  on_first_thread([&] {
    old_lower_bound = lower_bound;
    std::swap(old_box_ALGD, box_ALGD);
    set_bounds(info);
    plan_start(init_method, info);
  });
  repair_gradient();
  if (scales_predictions) scale_predictions(gradient_factor);
  sync_threads();
}

void Tbox_svm::plan_start(unsigned init_method, Tsvm_train_val_info& info) {
  gradient_factor = 1.0;
  corrections.clear();
  scales_predictions = false;

  switch (init_method) {
    case SOLVER_INIT_ZERO:
      return zero_box(info);
    case SOLVER_INIT_FULL:
      return full_box(info);
    case SOLVER_INIT_KEEP:
      return init_keep(info);
    case SOLVER_INIT_EXPAND:
      return expand_box(info);
    case SOLVER_INIT_SHRINK:
      return shrink_box(info);
    default:
      return scale_box(info);
  }
}

void Tbox_svm::zero_box(Tsvm_train_val_info& info) {
  gradient_factor = 0.0;
  std::ranges::fill(coefficient_ALGD, 0.0);
  info.init_iterations = 1;
  info.val_iterations = 0;
}

void Tbox_svm::full_box(Tsvm_train_val_info& info) {
  zero_box(info);
  for (unsigned i = 0; i < training_set_size; i++) move_to(i, box_ALGD[i]);
  info.init_iterations = training_set_size;
  info.val_iterations = 1;
}

void Tbox_svm::init_keep(Tsvm_train_val_info& info) const {
  info.init_iterations = two_sided ? 0 : 1;
  info.val_iterations = 0;
}

void Tbox_svm::scale_box(Tsvm_train_val_info& info) {
  gradient_factor = C / old_C;
  scales_predictions = true;
  // Multiplying could leave a coefficient a last bit away from the bound that it was on.
  for (unsigned i = 0; i < training_set_size; i++)
    coefficient_ALGD[i] = sat_on_bound(i) ? new_bound_of(i) : gradient_factor * coefficient_ALGD[i];
  info.init_iterations = 1;
  info.val_iterations = 1;
}

// Coefficients on a bound move out with it, and the others stay.
void Tbox_svm::expand_box(Tsvm_train_val_info& info) {
  classify_coefficients(false);
  if (bounded_list.empty()) return init_keep(info);
  if (bounded_list.size() == training_set_size) return scale_box(info);

  const bool has_scaled = follow_bounds();
  info.init_iterations = corrections.size() + has_scaled;
  scales_predictions = has_scaled && !two_sided;
}

// Coefficients on a bound move in with it, and it takes along those that it passes.
void Tbox_svm::shrink_box(Tsvm_train_val_info& info) {
  classify_coefficients(true);
  if (bounded_list.empty() && clip_list.empty()) return init_keep(info);
  if (free_list.empty() && clip_list.empty()) return scale_box(info);

  follow_bounds();
  for (const unsigned i : clip_list) move_to(i, new_bound_of(i));
  info.init_iterations = corrections.size();
}

void Tbox_svm::classify_coefficients(bool clips) {
  bounded_list.clear();
  clip_list.clear();
  free_list.clear();
  for (unsigned i = 0; i < training_set_size; i++) {
    const double alpha = coefficient_ALGD[i];
    if (clips && two_sided) {
      // A shrinking box looks at the side of a coefficient first, and 0 is on the upper one: where the lower bound is
      // -0, a coefficient of 0 is free.
      const bool is_low = alpha < 0.0;
      const bool is_cut_off = is_low ? alpha <= lower_bound : alpha >= box_ALGD[i];
      if (alpha == (is_low ? old_lower_bound : old_box_ALGD[i]))
        bounded_list.push_back(i);
      else
        (is_cut_off ? clip_list : free_list).push_back(i);
    } else if (sat_on_bound(i)) {
      bounded_list.push_back(i);
    } else if (clips && alpha > box_ALGD[i]) {
      clip_list.push_back(i);
    } else if (two_sided || alpha > 0.0) {
      free_list.push_back(i);
    }
  }
}

bool Tbox_svm::sat_on_bound(unsigned i) const {
  return coefficient_ALGD[i] == old_box_ALGD[i] || (two_sided && coefficient_ALGD[i] == old_lower_bound);
}

// Takes the bounded coefficients to their new bounds, by the way that needs fewer rows: either they are corrected, or
// all are scaled and the free ones are corrected back. True for the latter.
bool Tbox_svm::follow_bounds() {
  const bool scales = free_list.size() < bounded_list.size();
  if (scales) {
    gradient_factor = C / old_C;
    for (const unsigned i : bounded_list) coefficient_ALGD[i] = new_bound_of(i);
    for (const unsigned i : free_list) move_to(i, coefficient_ALGD[i]);
  } else {
    for (const unsigned i : bounded_list) move_to(i, new_bound_of(i));
  }
  return scales;
}

// The bound on the side of the coefficient. At 0 that is the one which lies at 0, if there is one.
double Tbox_svm::new_bound_of(unsigned i) const {
  const double alpha = coefficient_ALGD[i];
  return alpha < 0.0 || (two_sided && alpha == old_lower_bound) ? lower_bound : box_ALGD[i];
}

void Tbox_svm::move_to(unsigned i, double value) {
  corrections.push_back({i, gradient_factor * coefficient_ALGD[i] - value});
  coefficient_ALGD[i] = value;
}

void Tbox_svm::repair_gradient() {
  const Tthread_chunk chunk = training_chunk();
  const double x = gradient_factor;
  for (unsigned i = chunk.start_index; i < chunk.stop_index; i++)
    gradient_ALGD[i] = (1.0 - x) * scaled_label_ALGD[i] + (x == 0.0 ? 0.0 : x * gradient_ALGD[i]);
  training_kernel->add_rows(corrections, chunk, gradient_ALGD.data());
}

}  // namespace nimbar
