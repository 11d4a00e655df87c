#pragma once

#include <algorithm>
#include <cfloat>
#include <vector>

#include "foundation/data/dataset.h"
#include "foundation/padded_array.h"

namespace nimbar {

// The squared Euclidean distance, summed over the differences of the coordinates. Unlike |x|^2 + |y|^2 - 2 <x, y> this
// does not cancel: it is never negative, exactly 0 for equal samples, and symmetric to the last bit.
double squared_distance(const Tsample& x, const Tsample& y);
// What it gives for samples whose squared norms stay finite when taken four times, as those of training data do.
inline bool is_squared_distance(double value) { return value >= 0.0 && value <= DBL_MAX; }

// A data set laid out for the distances from one sample to many. They have the same bits as `squared_distance`.
// All threads may ask at once.
class Tsample_blocks {
 public:
  Tsample_blocks() = default;
  explicit Tsample_blocks(const Tdataset& dataset);

  unsigned size() const { return samples.size(); }
  const Tsample& operator[](unsigned k) const { return samples[k]; }

  // Sets distances[k] for start <= k < stop, where start is a multiple of 8. The rest of the last block is overwritten
  // with values that mean nothing, so `distances` must be padded.
  void squared_distances(const Tsample& x, unsigned start, unsigned stop, double* distances) const;
  void squared_distances(const Tsample& x, double* distances) const { squared_distances(x, 0, size(), distances); }

  // Calls visit(k, distance) for every sample in order, and allocates nothing.
  template <class Tvisit>
  void for_each_squared_distance(const Tsample& x, Tvisit visit) const {
    constexpr unsigned batch = 256;
    alignas(64) double distances[batch];
    for (unsigned start = 0; start < size(); start += batch) {
      const unsigned stop = std::min(start + batch, size());
      fill(x, start, stop, distances);
      for (unsigned k = start; k < stop; k++) visit(k, distances[k - start]);
    }
  }

  // The first of the samples that are nearest to x. An empty set is an error.
  unsigned get_index_of_closest_sample(const Tsample& x) const;

 private:
  void fill(const Tsample& x, unsigned start, unsigned stop, double* distances) const;

  Tdataset samples;
  unsigned dim = 0;
  // Block after block of 8 samples, each coordinate after coordinate. Empty unless all samples are dense and of one
  // dimension.
  Tpadded_array coordinates;
};

}  // namespace nimbar
