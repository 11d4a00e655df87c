/*
 * Finds quantiles and the k-th smallest value without sorting. quantile copies the range without
 * its NaNs, answers the extremes directly, and otherwise has bisect halve the interval between the
 * smallest and the largest number. In each step split_at counts the numbers on either side of the
 * middle in one pass. The last split supplies the neighbours from which the results are chosen.
 */
#include "foundation/data/quantile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>

#include "foundation/console.h"

namespace nimbar {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// How a point divides the values.
struct Tsplit {
  double point;
  double share_at_most;
  double share_at_least;
  bool is_a_value;
  // The nearest values on either side; the point itself where there is none.
  double smaller;
  double larger;

  bool is_too_low_for(double tau) const { return tau > share_at_most; }
  // At least a share tau must lie at or below the point, and 1 - tau at or above it. For 1, 2, 3,
  // 4 and tau 0.5, the point 2.5 has 0.5 on both sides and passes.
  bool is_quantile(double tau) const { return !is_too_low_for(tau) && !(1.0 - tau > share_at_least); }
};

Tsplit split_at(const std::vector<double>& values, double point) {
  std::size_t below = 0;
  std::size_t above = 0;
  double smaller = -infinity;
  double larger = infinity;
  for (const double value : values) {
    below += value < point;
    above += value > point;
    smaller = std::max(smaller, value < point ? value : -infinity);
    larger = std::min(larger, value > point ? value : infinity);
  }

  const double size = values.size();
  // The counts decide whether there is a neighbour, not the infinities, because an infinity may
  // itself be a value.
  return {.point = point,
          .share_at_most = (size - above) / size,
          .share_at_least = (size - below) / size,
          .is_a_value = below + above != values.size(),
          .smaller = below > 0 ? smaller : point,
          .larger = above > 0 ? larger : point};
}

double middle_of(double lower, double upper) {
  // The plain mean fails if the sum overflows or an end is infinite. Infinite ends are then drawn
  // in to DBL_MAX, so that -infinity and infinity give 0.
  if (std::isfinite(lower + upper)) return (lower + upper) * 0.5;
  return std::clamp(std::midpoint(std::max(lower, -DBL_MAX), std::min(upper, DBL_MAX)), lower, upper);
}

// Halves an interval between two values that holds the quantile, and returns the last split. Between neighbouring
// doubles the middle is one of the ends, and the interval may stop shrinking.
Tsplit bisect(const std::vector<double>& values, double tau, double lower, double upper) {
  while (true) {
    const Tsplit split = split_at(values, middle_of(lower, upper));
    const std::pair old_interval(lower, upper);
    // The shares are constant between neighbouring values, so an end can jump over the gap to the
    // next value. For 1, 2, 3, 4, 5 and tau 0.1 the points are 3, 2 and 1.5; the last moves upper
    // to 1, which ends the search.
    if (split.is_too_low_for(tau))
      lower = split.is_a_value ? split.point : split.larger;
    else
      upper = split.is_a_value ? split.point : split.smaller;
    if (split.is_quantile(tau) || lower >= upper || std::pair(lower, upper) == old_interval) return split;
  }
}

std::vector<double> numbers_in_range(const std::vector<double>& values, std::size_t start, int length) {
  const std::span<const double> range = values_in_range(values, start, length);
  if (range.empty()) flush_exit(ERROR_DATA_MISMATCH, "Trying to compute a quantile of an empty range.");

  std::vector<double> numbers(range.begin(), range.end());
  // A NaN is neither below nor above a point, so split_at would count it as equal to every one.
  std::erase_if(numbers, [](double value) { return std::isnan(value); });
  return numbers;
}

}  // namespace

std::span<const double> values_in_range(std::span<const double> values, std::size_t start, int length) {
  const std::size_t stop = length < 0 ? values.size() : std::min(values.size(), start + length);
  return start < stop ? values.subspan(start, stop - start) : std::span<const double>();
}

std::pair<double, double> quantile(const std::vector<double>& values, double tau, unsigned start, int length) {
  const std::vector<double> numbers = numbers_in_range(values, start, length);
  if (numbers.empty()) return {NAN, NAN};

  const double min = std::ranges::min(numbers);
  const double max = std::ranges::max(numbers);
  if (tau == 0.0 || min == max) return {min, min};
  if (tau == 1.0) return {max, max};

  const Tsplit last = bisect(numbers, tau, min, max);
  const auto quantile_or_middle = [&](double value) {
    return split_at(numbers, value).is_quantile(tau) ? value : last.point;
  };
  return {quantile_or_middle(last.smaller), quantile_or_middle(last.larger)};
}

// Keeps at most 2k candidates. For a small k, nearly all values are ruled out by one comparison.
double kth_smallest(std::span<const double> values, unsigned k) {
  if (k == 0 || k > values.size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to partially order a vector of size %zu up to %d", values.size(), k - 1);

  std::vector<double> candidates(values.begin(), values.begin() + k);
  const auto keep_smallest = [&] {
    std::ranges::nth_element(candidates, candidates.begin() + (k - 1));
    candidates.resize(k);
    return candidates.back();
  };
  double bound = infinity;
  for (const double value : values.subspan(k)) {
    // There are already k candidates no larger than the bound, so this value cannot change the
    // result.
    if (value >= bound) continue;
    candidates.push_back(value);
    // For 5, 1, 4, 2, 3 and k = 2, the candidates 5, 1, 4, 2 are cut to 1 and 2; the bound becomes
    // 2 and rules out 3.
    if (candidates.size() - k == k) bound = keep_smallest();
  }
  return keep_smallest();
}

}  // namespace nimbar
