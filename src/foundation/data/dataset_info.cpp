#include "foundation/data/dataset_info.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "foundation/data/categorial.h"
#include "foundation/data/moments.h"
#include "foundation/data/quantile.h"

namespace nimbar {

Tdataset_info::Tdataset_info(const Tdataset& data, bool quick, double tau, double label_tau)
    : size(data.size()), dim(data.dim()) {
  if (data.empty()) return;

  const std::vector<double> labels = data.get_labels();
  label_min = std::ranges::min(labels);
  label_max = std::ranges::max(labels);
  label_abs_max = std::max(std::abs(label_min), std::abs(label_max));
  kind = data.is_classification_data() ? CLASSIFICATION_DATA : REGRESSION_DATA;
  if (kind == CLASSIFICATION_DATA)
    describe_classes(labels);
  else
    describe_regression_labels(labels, label_tau);
  if (quick) return;

  coord_lower_quantiles.assign(dim, DBL_MAX);
  coord_upper_quantiles.assign(dim, -DBL_MAX);
  for (unsigned j = 0; j < dim; j++) {
    const std::vector<double> column = data.get_column(j);
    describe_coordinate(j, column);
    if (tau >= 0.0 && tau <= 0.5) describe_coordinate_quantiles(j, column, tau);
  }
}

std::optional<unsigned> Tdataset_info::find_label(double label) const {
  const auto entry = std::lower_bound(label_list.begin(), label_list.end(), label);
  if (entry == label_list.end() || *entry != label) return std::nullopt;
  return entry - label_list.begin();
}

unsigned Tdataset_info::get_label_number(double label) const { return find_label(std::trunc(label)).value_or(0); }

void Tdataset_info::describe_classes(const std::vector<double>& labels) {
  std::map<int, unsigned> counts;
  for (const double label : labels) counts[static_cast<int>(label)]++;
  for (const auto& [label, count] : counts) {
    label_list.push_back(label);
    label_counts.push_back(count);
  }
  most_frequent_label_index = std::ranges::max_element(label_counts) - label_counts.begin();
}

void Tdataset_info::describe_regression_labels(const std::vector<double>& labels, double label_tau) {
  const auto [lower_median, upper_median] = quantile(labels, 0.5);
  label_median = (lower_median + upper_median) * 0.5;
  label_mean = mean_of(labels);
  for (const double label : labels) {
    label_variance += (label - label_mean) * (label - label_mean);
    label_mean_abs_deviation += std::abs(label - label_median);
  }
  label_variance /= size;
  label_mean_abs_deviation /= size;
  label_lower_quantile = quantile(labels, label_tau).first;
  label_upper_quantile = quantile(labels, 1.0 - label_tau).second;
}

void Tdataset_info::describe_coordinate(unsigned j, const std::vector<double>& column) {
  coord_means.push_back(mean_of(column));
  coord_variances.push_back(sample_variance_of(column));
  coord_minima.push_back(std::ranges::min(column));
  coord_maxima.push_back(std::ranges::max(column));

  std::vector<int> categories = is_categorial(column);
  if (categories.empty()) return;
  categorial_coords.push_back(j);
  categorial_values.push_back(std::move(categories));
}

void Tdataset_info::describe_coordinate_quantiles(unsigned j, const std::vector<double>& column, double tau) {
  const double lower = coord_lower_quantiles[j] = quantile(column, tau).first;
  const double upper = coord_upper_quantiles[j] = quantile(column, 1.0 - tau).second;
  if (upper > lower) varying_coords.push_back(j);
  for (unsigned i = 0; i < size; i++)
    if (column[i] < lower || column[i] > upper) outlier_samples.insert(i);
}

}  // namespace nimbar
