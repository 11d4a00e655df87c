#pragma once

#include <string>
#include <vector>

#include "foundation/data/dataset.h"

namespace nimbar::bench {

// Samples as a host hands them to the flat functions.
struct Tsamples {
  unsigned size() const { return labels.size(); }
  // Those of [start, stop) that there are.
  Tsamples rows(unsigned start, unsigned stop) const;
  // The samples over and over, until there are so many.
  Tsamples repeated_to(unsigned new_size) const;
  Tdataset dataset() const { return {coordinates.data(), size(), dim, labels.data()}; }

  unsigned dim = 0;
  std::vector<double> coordinates;
  std::vector<double> labels;
};

// Each line holds a label and then the coordinates, separated by commas.
Tsamples read_samples(const std::string& filename);

// Both are spread evenly over the unit cube of dimension 10, and a longer set continues a shorter one. The labels are a
// smooth function with a little noise, or the numbers of the classes into which such a function divides the cube.
Tsamples regression_samples(unsigned size);
Tsamples class_samples(unsigned size, unsigned classes);

}  // namespace nimbar::bench
