#include "cross_validation/grid_control.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "foundation/console.h"

namespace nimbar {

namespace {

double listed_value(const std::vector<double>& list, unsigned k, const char* axis) {
  if (k >= list.size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to access %s number %d but there are only %zu %ss.", axis, k, list.size(),
               axis);
  return list[k];
}

double finite_and_positive(double value, unsigned k, const char* axis) {
  if (!(std::isfinite(value) && value > 0.0))
    flush_exit(ERROR_DATA_MISMATCH, "The %s number %d of the grid is %g, which is not finite and positive.", axis, k,
               value);
  return value;
}

bool is_positive_and_finite(double value) { return value > 0.0 && value <= DBL_MAX; }

// At least 1, so that the end points of the smallest cells stay finite.
unsigned size_per_fold(const Tfold_control& fold_control, unsigned cell_size) {
  const double folds = fold_control.number_of_folds;
  const double fraction = fold_control.effective_train_fraction() * (folds >= 2.0 ? (folds - 1.0) / folds : 1.0);
  const double size = cell_size * fraction;
  return size >= 1.0 ? static_cast<unsigned>(std::min<double>(size, cell_size)) : 1;
}

}  // namespace

double Tgrid_control::compute_geometric_intermediate_value(double a, double b, unsigned n, double k) {
  return n < 2 ? b : a * std::pow(b / a, k / (n - 1));
}

double Tgrid_control::compute_gamma(unsigned k) const {
  return finite_and_positive(gamma_list.empty() ? geometric_gamma(k) : listed_value(gamma_list, k, "gamma"), k,
                             "gamma");
}

// The axis of a tiny cell can begin so near the largest double that a shift would carry it beyond.
double Tgrid_control::geometric_gamma(unsigned k) const {
  const double shift = spatial_shift();
  const double gamma = compute_geometric_intermediate_value(max_gamma, min_gamma, gamma_steps, k + shift);
  return shift < 0.0 && std::isfinite(shift) ? std::min(gamma, DBL_MAX) : gamma;
}

// The gammas of a cell should be multiplied by the root of its scale factor. Instead the axis is shifted by a whole
// number of steps, rounded towards larger gammas.
double Tgrid_control::spatial_shift() const {
  if (!scale_gamma || spatial_scale_factor == 1.0) return 0.0;
  const double step_ratio = compute_geometric_intermediate_value(max_gamma, min_gamma, gamma_steps, 1.0) / max_gamma;
  return step_ratio == 1.0 ? 0.0 : std::floor(std::log(std::sqrt(spatial_scale_factor)) / std::log(step_ratio));
}

double Tgrid_control::positive_weight(unsigned k) const {
  if (!weight_list.empty()) return listed_value(weight_list, k, "weight");
  if (geometric_weights || weight_steps < 2)
    return compute_geometric_intermediate_value(min_weight, max_weight, weight_steps, k);
  return min_weight + (k / (weight_steps - 1.0)) * (max_weight - min_weight);
}

void Tgrid_control::compute_weights(double& neg_weight, double& pos_weight, unsigned k) const {
  pos_weight = positive_weight(k);
  neg_weight = weight_list.empty() && weight_steps == 1 ? min_weight : 1.0 - pos_weight;
  if (swap_weights && weights() >= 2) std::swap(neg_weight, pos_weight);

  // A weight of 0 is the legitimate end of an axis.
  for (const double weight : {neg_weight, pos_weight})
    if (weight != 0.0) finite_and_positive(weight, k, "weight");
}

double Tgrid_control::compute_lambda(unsigned k) const {
  const double value = lambda_list.empty()
                           ? compute_geometric_intermediate_value(max_lambda, min_lambda, lambda_steps, k)
                           : listed_value(lambda_list, k, "lambda");
  return finite_and_positive(interpret_as_C ? 1.0 / (2.0 * value * train_size_per_fold) : value, k, "lambda");
}

void Tgrid_control::scale_endpoints(const Tfold_control& fold_control, unsigned lambda_size, unsigned gamma_size,
                                    unsigned dim) {
  min_gamma = min_gamma_unscaled;
  max_gamma = max_gamma_unscaled;
  if (scale_gamma) {
    const double n = size_per_fold(fold_control, gamma_size);
    const double d = std::max(dim, 1U);  // an empty cell has no dimension
    min_gamma *= std::pow(n, -1.0 / d);
    max_gamma *= std::pow(5.0 / n + 1.0, d);
    if (std::isinf(max_gamma)) max_gamma = max_gamma_unscaled;  // a handful of samples in hundreds of dimensions
  }

  train_size_per_fold = size_per_fold(fold_control, lambda_size);
  min_lambda = scale_lambda ? min_lambda_unscaled / train_size_per_fold : min_lambda_unscaled;
  if (interpret_as_C)
    std::ranges::sort(lambda_list);
  else
    std::ranges::sort(lambda_list, std::greater());
}

bool Tgrid_control::has_sound_gammas() const {
  return is_positive_and_finite(min_gamma_unscaled) && is_positive_and_finite(max_gamma_unscaled) &&
         std::ranges::all_of(gamma_list, is_positive_and_finite);
}

bool Tgrid_control::has_sound_lambdas() const {
  return is_positive_and_finite(min_lambda_unscaled) && is_positive_and_finite(max_lambda) &&
         std::ranges::all_of(lambda_list, is_positive_and_finite);
}

bool Tgrid_control::has_sound_weights() const {
  const auto is_end_point = [](double weight) { return weight >= 0.0 && weight <= 1.0; };
  const auto is_inside = [](double weight) { return weight > 0.0 && weight < 1.0; };
  return is_end_point(min_weight) && is_end_point(max_weight) && std::ranges::all_of(weight_list, is_inside) &&
         weighs_a_class();
}

// The reader takes the number of the points of an axis for its steps.
bool Tgrid_control::is_sound() const {
  const bool lists_are_counted = gammas() == gamma_steps && weights() == weight_steps && lambdas() == lambda_steps;
  return has_points() && lists_are_counted && has_sound_gammas() && has_sound_lambdas() && has_sound_weights();
}

}  // namespace nimbar
