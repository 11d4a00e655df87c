#pragma once

#include <numeric>
#include <span>

namespace nimbar {

inline double mean_of(std::span<const double> values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// By Welford's running mean, which gives exactly 0 for equal values.
inline double sample_variance_of(std::span<const double> values) {
  double count = 0.0;
  double mean = 0.0;
  double squares = 0.0;
  for (const double value : values) {
    const double deviation = value - mean;
    mean += deviation / ++count;
    squares += deviation * (value - mean);
  }
  return count < 2.0 ? 0.0 : squares / (count - 1.0);
}

}  // namespace nimbar
