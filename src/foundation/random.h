#pragma once

// All randomness comes from `rand`, in a fixed order of calls, so that a seed reproduces a run. Its state belongs to
// the process: only one thread at a time may draw. A negative seed stands for the clock, and an offset lets one seed
// drive several draws.

#include <utility>
#include <vector>

#include "foundation/console.h"
#include "foundation/data/subset_info.h"

namespace nimbar {

inline constexpr int seed_from_clock = -1;
// What an option can give: the clock, or a seed of its own.
inline bool is_random_seed(int seed) { return seed >= seed_from_clock; }

void fix_random_seed(int& seed);
void init_random_generator(int seed, unsigned offset = 0);

// These draw from the generator as it stands, once per value.
int get_random_number(int min, int max);  // both ends included
double get_uniform_random_number();
bool get_bernoulli_random_number(double p);
void get_random_distribution(std::vector<double>& probabilities, unsigned size);
void get_random_vector(std::vector<double>& values, unsigned size, double min, double max);

Tsubset_info id_permutation(unsigned size);

// These seed the generator first. A random permutation is one cycle through all positions, so none stays in place.
Tsubset_info random_permutation(unsigned size, int seed, unsigned offset = 0);
Tsubset_info random_subset(const Tsubset_info& set, unsigned size, int seed, unsigned offset = 0);
Tsubset_info random_multiset(const Tsubset_info& set, unsigned size, int seed, unsigned offset = 0);
void random_shuffle(Tsubset_info& set, unsigned start, unsigned end, int seed, unsigned offset = 0);

// Turns positions within a subset into positions within the set that it was taken from: subset[positions[i]].
Tsubset_info compose(const Tsubset_info& subset, const Tsubset_info& positions);

// Position i receives the element that stood at permutation[i].
template <class Tvector>
void apply_permutation(Tvector& elements, const Tsubset_info& permutation) {
  if (elements.size() != permutation.size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to apply a permutation to a vector of mismatching size.");

  Tvector permuted;
  permuted.reserve(elements.size());
  for (const unsigned position : permutation) permuted.push_back(elements[position]);
  elements = std::move(permuted);
}

}  // namespace nimbar
