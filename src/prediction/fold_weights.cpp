#include "prediction/fold_weights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace nimbar {

namespace {

bool is_known(double error) { return error >= 0.0 && std::isfinite(error); }

void normalize(std::vector<double>& weights) {
  const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
  if (sum > 0.0)
    for (double& weight : weights) weight /= sum;
}

// Multiplies each weight by exp(-sharpness * error / largest error), up to a common factor: measured from the best
// fold, not all of them can underflow. A fold whose error is unknown counts like the worst.
void discount_by_errors(const std::vector<double>& errors, double sharpness, std::vector<double>& weights) {
  double best = std::numeric_limits<double>::infinity();
  double worst = 0.0;
  for (unsigned fold = 0; fold < errors.size(); fold++) {
    if (weights[fold] == 0.0 || !is_known(errors[fold])) continue;
    best = std::min(best, errors[fold]);
    worst = std::max(worst, errors[fold]);
  }
  if (worst == 0.0) return;

  for (unsigned fold = 0; fold < errors.size(); fold++) {
    const double error = is_known(errors[fold]) ? errors[fold] : worst;
    if (weights[fold] > 0.0) weights[fold] *= std::exp(-sharpness * ((error - best) / worst));
  }
}

void drop_negligible(std::vector<double>& weights) {
  const double bound = 0.01 / weights.size();
  std::ranges::replace_if(
      weights, [&](double weight) { return weight < bound; }, 0.0);
  normalize(weights);
}

// Among signs, a fold with more than half of the weight cannot be outvoted, so the others need not be evaluated.
void leave_to_majority_holder(std::vector<double>& weights) {
  if (std::ranges::max(weights) > 0.5)
    for (double& weight : weights) weight = weight > 0.5 ? 1.0 : 0.0;
}

}  // namespace

bool is_trained(const Tsvm_decision_function& function) {
  return function.size() > 0 || function.offset != 0.0 || function.error >= 0.0;
}

double error_in_vote(const Tsvm_decision_function& function, const Tvote_control& vote_control) {
  if (vote_control.scenario != VOTE_NPL) return function.error;
  return vote_control.npl_class == -1 ? function.pos_error : function.neg_error;
}

std::vector<double> fold_weights(std::span<const Tsvm_decision_function> folds, unsigned cell_size,
                                 const Tvote_control& vote_control) {
  std::vector<double> weights;
  std::vector<double> errors;
  for (const Tsvm_decision_function& function : folds) {
    weights.push_back(cell_size > 0 && is_trained(function) ? 1.0 : 0.0);
    errors.push_back(error_in_vote(function, vote_control));
  }
  if (!vote_control.weighted) {
    normalize(weights);
    return weights;
  }

  // The more samples a fold was validated on, the more a difference between errors means.
  const double samples_per_fold = static_cast<double>(cell_size) / folds.size();
  discount_by_errors(errors, std::min(100000.0, samples_per_fold) / 100.0, weights);
  normalize(weights);
  drop_negligible(weights);
  if (vote_control.scenario != VOTE_REGRESSION) leave_to_majority_holder(weights);
  return weights;
}

}  // namespace nimbar
