#include "prediction/scaling.h"

#include <algorithm>
#include <cmath>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

// Records have 15 decimals, and write what lies below this as 0.
constexpr double smallest_in_record = 1e-14;

// A coordinate with a wide range has a tiny factor, of which 15 decimals would keep few digits or none.
bool survives_15_decimals(double factor) {
  return factor >= 1e-3 || (factor >= smallest_in_record && std::round(factor * 1e15) / 1e15 == factor);
}

void write_factors(FILE* fp, const std::vector<double>& factors) {
  if (std::ranges::all_of(factors, survives_15_decimals)) return file_write(fp, factors);
  file_write(fp, static_cast<unsigned>(factors.size()), "\n");
  for (const double factor : factors) file_write_exact(fp, factor, " ");
  file_write_eol(fp);
}

// New samples with map(j, value) in their first `dim` coordinates. This includes those that a sparse sample does not
// store, so that its image is the image of its dense twin.
template <class Tmap>
Tdataset mapped(const Tdataset& data, unsigned dim, Tmap map) {
  Tdataset images;
  images.enforce_ownership();
  std::vector<double> coordinates;
  for (unsigned i = 0; i < data.size(); i++) {
    const Tsample& sample = data[i];
    coordinates.assign(std::max(dim, sample.dim()), 0.0);
    sample.for_each_stored([&](unsigned j, double value) { coordinates[j] = value; });
    for (unsigned j = 0; j < dim; j++) coordinates[j] = map(j, coordinates[j]);

    Tsample image(coordinates, sample.label);
    if (!sample.is_dense()) image = Tsample(image, LSV);
    image.labeled = sample.labeled;
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace

Tscaling Tscaling::onto_unit_cube(const Tdataset& data) {
  Tscaling scaling;
  scaling.data_scaled = true;
  data.compute_scaling(scaling.scale, scaling.translate, 0.0, QUANTILE_SCALING, false, true);
  // A rounding error in the shift of a coordinate that starts at 0 would fill up sparse samples.
  std::ranges::replace_if(
      scaling.translate, [](double shift) { return std::abs(shift) < smallest_in_record; }, 0.0);
  return scaling;
}

Tdataset Tscaling::apply(const Tdataset& data) const {
  if (!data_scaled) return data;
  return mapped(data, scale.size(), [&](unsigned j, double x) { return translate[j] + scale[j] * x; });
}

Tdataset Tscaling::undo(const Tdataset& data) const {
  if (!data_scaled) return data;
  return mapped(data, scale.size(), [&](unsigned j, double x) { return (x - translate[j]) / scale[j]; });
}

void Tscaling::check_dimension(unsigned dim) const {
  if (data_scaled && (scale.size() != dim || translate.size() != dim))
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to scale a data set of dimension %d by scale and translate vectors of size %zu and %zu.", dim,
               scale.size(), translate.size());
}

bool Tscaling::is_same_as(const Tscaling& other) const {
  const auto same_factor = [](double a, double b) { return std::abs(a - b) <= 1e-12 * std::abs(a); };
  const auto same_shift = [](double a, double b) { return std::abs(a - b) <= smallest_in_record; };
  return data_scaled == other.data_scaled && std::ranges::equal(scale, other.scale, same_factor) &&
         std::ranges::equal(translate, other.translate, same_shift);
}

void Tscaling::write_to_file(FILE* fp, bool flag_ends_line) const {
  file_write(fp, data_scaled);
  if (flag_ends_line) file_write_eol(fp);
  if (!data_scaled) return;
  write_factors(fp, scale);
  file_write(fp, translate);
}

void Tscaling::read_from_file(FILE* fp) {
  *this = {};
  file_read(fp, data_scaled);
  if (!data_scaled) return;
  file_read(fp, scale);
  file_read(fp, translate);
  const auto is_finite = [](double value) { return std::isfinite(value); };
  check_file_content(std::ranges::all_of(scale, is_finite) && std::ranges::all_of(translate, is_finite), fp);
}

}  // namespace nimbar
