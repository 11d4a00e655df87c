#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "foundation/data/dataset.h"

namespace nimbar::test {

using Tpoint = std::vector<double>;

// An owning, dense set; all labels are 0 unless they are given.
inline Tdataset dataset_of(const std::vector<Tpoint>& points, const std::vector<double>& labels = {}) {
  Tdataset dataset;
  dataset.enforce_ownership();
  for (unsigned i = 0; i < points.size(); i++) dataset.push_back(Tsample(points[i], labels.empty() ? 0.0 : labels[i]));
  return dataset;
}

// The only coordinate of a sample is its position.
inline Tdataset line_with(const std::vector<double>& labels) {
  std::vector<Tpoint> points;
  for (unsigned i = 0; i < labels.size(); i++) points.push_back({static_cast<double>(i)});
  return dataset_of(points, labels);
}

inline std::vector<Tpoint> uniform_points(unsigned size, unsigned dim, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<Tpoint> points(size, Tpoint(dim));
  for (Tpoint& point : points)
    for (double& coordinate : point) coordinate = generator() / 0x1p32;
  return points;
}

// Uniform points of the unit cube, labelled by label_of(point).
template <class Tlabel_of>
Tdataset random_dataset(unsigned size, unsigned dim, unsigned seed, Tlabel_of label_of) {
  const std::vector<Tpoint> points = uniform_points(size, dim, seed);
  std::vector<double> labels;
  for (const Tpoint& point : points) labels.push_back(label_of(point));
  return dataset_of(points, labels);
}

// Points of the unit cube with the labels 0, 1 and 2.
inline Tdataset three_classes(unsigned size, unsigned seed = 1) {
  return random_dataset(size, 3, seed, [](const Tpoint& x) { return std::floor(3 * x[0]); });
}

inline Tdataset sparse_copy_of(const Tdataset& dense) {
  Tdataset sparse;
  sparse.enforce_ownership();
  for (unsigned i = 0; i < dense.size(); i++) sparse.push_back(Tsample(dense[i], LSV));
  return sparse;
}

}  // namespace nimbar::test
