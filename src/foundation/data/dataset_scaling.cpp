#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/console.h"
#include "foundation/data/dataset.h"
#include "foundation/data/moments.h"
#include "foundation/data/quantile.h"

namespace nimbar {

namespace {

// Where the values of a coordinate lie, and how far they spread.
struct Textent {
  double anchor;
  double spread;
};

Textent quantile_extent(const std::vector<double>& column, double tau) {
  const double upper = quantile(column, 1.0 - tau).second;
  return {.anchor = upper, .spread = upper - quantile(column, tau).first};
}

Textent standard_extent(const std::vector<double>& column) {
  return {.anchor = mean_of(column), .spread = std::sqrt(sample_variance_of(column))};
}

// The coordinates that a sparse sample does not store are mapped too, so its image is that of its dense twin.
// `coordinates` are zeros, as many as the image needs.
Tsample image_of(const Tsample& sample, const std::vector<double>& scale, const std::vector<double>& translate,
                 Tpadded_array coordinates) {
  sample.for_each_stored([&](unsigned j, double value) { coordinates[j] = value; });
  for (unsigned j = 0; j < scale.size(); j++) coordinates[j] = translate[j] + scale[j] * coordinates[j];

  Tsample image(std::move(coordinates));
  if (!sample.is_dense()) image = Tsample(image, LSV);
  image.label = sample.label;
  image.labeled = sample.labeled;
  image.number = sample.number;
  image.weight = sample.weight;
  return image;
}

}  // namespace

void check_scaling_dimension(unsigned dim, const std::vector<double>& scale, const std::vector<double>& translate) {
  if (scale.size() != dim || translate.size() != dim)
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to scale a data set of dimension %d by scale and translate vectors of size %zu and %zu.", dim,
               scale.size(), translate.size());
}

void Tdataset::compute_scaling(std::vector<double>& scale, std::vector<double>& translate, double tau, unsigned method,
                               bool uniform, bool to_unit) const {
  const bool by_quantiles = method == QUANTILE_SCALING;
  if (by_quantiles && !(tau >= 0.0 && tau <= 0.5))
    flush_exit(ERROR_DATA_MISMATCH, "Trying to scale a data set by the quantile %g, which is not in [0, 0.5].", tau);

  std::vector<Textent> extents(dim());
  double largest_spread = 0.0;
  for (unsigned j = 0; j < extents.size(); j++) {
    extents[j] = by_quantiles ? quantile_extent(get_column(j), tau) : standard_extent(get_column(j));
    largest_spread = std::max(largest_spread, extents[j].spread);
  }

  const double scaled_spread = by_quantiles && !to_unit ? 2.0 : 1.0;
  scale.resize(extents.size());
  translate.resize(extents.size());
  for (unsigned j = 0; j < extents.size(); j++) {
    const double spread = uniform ? largest_spread : extents[j].spread;
    // A coordinate that is constant, or so nearly that its factor overflows, is only moved to 0.
    const bool varies = spread > 0.0 && std::isfinite(scaled_spread / spread);
    const double scaled_anchor = by_quantiles && varies ? 1.0 : 0.0;
    scale[j] = varies ? scaled_spread / spread : 1.0;
    translate[j] = scaled_anchor - scale[j] * extents[j].anchor;
  }
}

void Tdataset::apply_scaling(const std::vector<double>& scale, const std::vector<double>& translate) {
  check_scaling_dimension(dim(), scale, translate);
  *this = scaled(scale, translate);
}

Tdataset Tdataset::scaled(const std::vector<double>& scale, const std::vector<double>& translate) const {
  check_scaling_dimension(scale.size(), scale, translate);
  const auto dim_of_image = [&](const Tsample& sample) { return std::max<std::size_t>(scale.size(), sample.dim()); };
  std::size_t length = 0;
  for (const Tsample* sample : samples) length += sample->is_dense() ? padded_length(dim_of_image(*sample)) : 0;
  Tpadded_array dense_coordinates(length);

  Tlarge_vector<Tsample> block;
  block.reserve(size());
  std::size_t start = 0;
  for (const Tsample* sample : samples) {
    const std::size_t dim = dim_of_image(*sample);
    block.push_back(image_of(*sample, scale, translate,
                             sample->is_dense() ? dense_coordinates.part(start, dim) : Tpadded_array(dim)));
    if (sample->is_dense()) start += padded_length(dim);
  }

  Tdataset images;
  images.own(std::move(block), std::move(dense_coordinates));
  images.original_labels = original_labels;
  return images;
}

}  // namespace nimbar
