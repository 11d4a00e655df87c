#include "solvers/expectile.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "foundation/console.h"
#include "foundation/data/quantile.h"

namespace nimbar {

double expectile(const std::vector<double>& values, double tau, unsigned start, int count) {
  const std::span<const double> range = values_in_range(values, start, count);
  if (range.empty()) flush_exit(ERROR_DATA_MISMATCH, "Trying to compute the expectile of no values.");

  std::vector<double> sorted(range.begin(), range.end());
  std::ranges::sort(sorted);
  if (tau <= 0.0) return sorted.front();
  if (tau >= 1.0) return sorted.back();

  // It is the mean in which the values below it weigh 1 - tau and the others tau. Try each place for the cut.
  const double sum = std::accumulate(sorted.begin(), sorted.end(), 0.0);
  double sum_below = 0.0;
  for (std::size_t below = 1; below < sorted.size(); below++) {
    sum_below += sorted[below - 1];
    const double mean = (tau * (sum - sum_below) + (1.0 - tau) * sum_below) /
                        (tau * static_cast<double>(sorted.size() - below) + (1.0 - tau) * static_cast<double>(below));
    if (mean <= sorted[below]) return std::max(mean, sorted[below - 1]);
  }
  return sorted.back();
}

}  // namespace nimbar
