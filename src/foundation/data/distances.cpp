#include "foundation/data/distances.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "foundation/console.h"
#include "foundation/simd/vector_loops.h"

namespace nimbar {

namespace {

// Walks through the stored coordinates of a dense or sparse sample.
class Tcoordinate_cursor {
 public:
  static constexpr unsigned end = UINT_MAX;

  explicit Tcoordinate_cursor(const Tsample& x) : values(x.stored_values()), indices(x.sparse_indices()) {}

  unsigned index() const {
    if (position == values.size()) return end;
    return indices.empty() ? position : indices[position];
  }

  // The coordinate i <= index(); moves on if it is a stored one.
  double take(unsigned i) { return i == index() ? values[position++] : 0.0; }

 private:
  std::span<const double> values;
  std::span<const unsigned> indices;
  unsigned position = 0;
};

double merged_squared_distance(Tcoordinate_cursor x, Tcoordinate_cursor y) {
  double sum = 0.0;
  for (unsigned i = 0; (i = std::min(x.index(), y.index())) != Tcoordinate_cursor::end;) {
    const double difference = x.take(i) - y.take(i);
    sum += difference * difference;
  }
  return sum;
}

bool is_dense_of_dim(const Tsample& x, unsigned dim) { return x.is_dense() && x.dim() == dim; }

}  // namespace

double squared_distance(const Tsample& x, const Tsample& y) {
  if (x.is_dense() && is_dense_of_dim(y, x.dim()))
    return vector_loops().squared_distance(x.dense_coords().data(), y.dense_coords().data(), x.dim());
  return merged_squared_distance(Tcoordinate_cursor(x), Tcoordinate_cursor(y));
}

Tsample_blocks::Tsample_blocks(const Tdataset& dataset) : samples(dataset), dim(dataset.dim()) {
  for (unsigned k = 0; k < size(); k++)
    if (!is_dense_of_dim(samples[k], dim)) return;

  coordinates = Tpadded_array(padded_length<std::size_t>(size()) * dim);
  for (std::size_t k = 0; k < size(); k++) {
    const std::size_t lane = k % block_length;
    double* column = coordinates.data() + (k - lane) * dim;
    const std::span<const double> x = samples[k].dense_coords();
    for (std::size_t c = 0; c < dim; c++) column[c * block_length + lane] = x[c];
  }
}

void Tsample_blocks::squared_distances(const Tsample& x, unsigned start, unsigned stop, double* distances) const {
  if (start < stop) fill(x, start, stop, distances + start);
}

unsigned Tsample_blocks::get_index_of_closest_sample(const Tsample& x) const {
  if (size() == 0) flush_exit(ERROR_DATA_MISMATCH, "Trying to get the closest sample in an empty data set.");

  unsigned closest = 0;
  double least = std::numeric_limits<double>::infinity();
  for_each_squared_distance(x, [&](unsigned k, double distance) {
    closest = distance < least ? k : closest;
    least = std::min(least, distance);
  });
  return closest;
}

// The distance to sample `start` goes to distances[0].
void Tsample_blocks::fill(const Tsample& x, unsigned start, unsigned stop, double* distances) const {
  if (!coordinates.empty() && is_dense_of_dim(x, dim)) {
    vector_loops().squared_distances(x.dense_coords().data(), dim, coordinates.data() + std::size_t{start} * dim,
                                     padded_length(stop - start), distances);
  } else {
    for (unsigned k = start; k < stop; k++) distances[k - start] = squared_distance(x, samples[k]);
  }
}

}  // namespace nimbar
