#include <algorithm>
#include <cmath>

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

}  // namespace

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
  const unsigned largest_dim = dim();
  if (scale.size() != largest_dim || translate.size() != largest_dim)
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to scale a data set of dimension %d by scale and translate vectors of size %zu and %zu.",
               largest_dim, scale.size(), translate.size());

  std::vector<Tsample> block;
  block.reserve(size());
  for (const auto& sample : samples) {
    Tsample& scaled = block.emplace_back(translate + scale * *sample);
    scaled.number = sample->number;
    scaled.weight = sample->weight;
  }
  own(std::move(block));
}

}  // namespace nimbar
