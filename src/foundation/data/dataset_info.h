#pragma once

#include <optional>
#include <set>
#include <vector>

#include "foundation/data/dataset.h"

namespace nimbar {

enum DATA_KINDS : unsigned { CLASSIFICATION_DATA, REGRESSION_DATA };

// Statistics of a data set. An empty set gives the default record.
class Tdataset_info {
 public:
  Tdataset_info() = default;
  // A quick record looks at the labels only. Coordinates have quantiles only if 0 <= tau <= 0.5.
  explicit Tdataset_info(const Tdataset& data, bool quick = true, double tau = -1.0, double label_tau = 0.05);

  // The position of a label in `label_list`.
  std::optional<unsigned> find_label(double label) const;
  // The same for the label without its fraction, and 0 if that is not in the list.
  unsigned get_label_number(double label) const;

  unsigned size = 0;
  unsigned dim = 0;
  unsigned kind = CLASSIFICATION_DATA;  // classification if all samples have integer labels
  double label_min = 0.0;
  double label_max = 0.0;
  double label_abs_max = 0.0;

  // Of classification data.
  std::vector<int> label_list;  // ascending
  std::vector<unsigned> label_counts;
  unsigned most_frequent_label_index = 0;

  // Of regression data.
  double label_mean = 0.0;
  double label_median = 0.0;
  double label_mean_abs_deviation = 0.0;  // from the median
  double label_variance = 0.0;            // divided by the size
  double label_lower_quantile = 0.0;
  double label_upper_quantile = 0.0;

  // Of a record that is not quick.
  std::vector<double> coord_means;
  std::vector<double> coord_minima;
  std::vector<double> coord_maxima;
  std::vector<double> coord_variances;        // divided by the size less one
  std::vector<double> coord_lower_quantiles;  // without a tau the largest double
  std::vector<double> coord_upper_quantiles;  // without a tau the lowest
  std::vector<unsigned> categorial_coords;    // those that take only integers
  std::vector<std::vector<int>> categorial_values;
  std::vector<unsigned> varying_coords;  // those whose quantiles differ
  std::set<unsigned> outlier_samples;    // those outside the quantiles of some coordinate

 private:
  void describe_classes(const std::vector<double>& labels);
  void describe_regression_labels(const std::vector<double>& labels, double label_tau);
  void describe_coordinate(unsigned j, const std::vector<double>& column);
  void describe_coordinate_quantiles(unsigned j, const std::vector<double>& column, double tau);
};

}  // namespace nimbar
