#pragma once

// The small models that the seeds are made from.

#include <string>
#include <vector>

#include "foundation/data/dataset.h"
#include "library/host.h"

namespace nimbar::fuzz {

enum LABEL_KINDS : unsigned { TWO_CLASSES, THREE_CLASSES, REAL_LABELS, LABEL_KINDS_MAX };

const test::Tsamples& training_samples(unsigned labels);
const test::Tsamples& test_samples(unsigned labels);
Tdataset dataset_of(const test::Tsamples& samples);

inline constexpr const char* hierarchy_filename = "hierarchy.txt";
void write_hierarchy(const std::string& filename, unsigned nodes);

struct Trecipe {
  unsigned labels;
  std::string scenario;
  test::Tkeys keys;
};

// Every scenario, solver, partition, kind of folds and kernel occurs among them.
std::vector<Trecipe> recipes();

}  // namespace nimbar::fuzz
