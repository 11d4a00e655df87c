/*
 * Draws numbers, permutations, subsets and multisets from std::rand. A subset is the start of a
 * random permutation, looked up in the set by compose, and a shuffle is a subset as large as its
 * range. These set the seed anew, so plain draws made afterwards go on from there.
 */
#include "foundation/random.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <numeric>

namespace nimbar {

namespace {

constexpr int largest_draw = 2147483647;
static_assert(RAND_MAX == largest_draw);

// The size must not be 0, as it is the divisor.
unsigned random_position(std::size_t size) { return static_cast<unsigned>(std::rand()) % size; }

}  // namespace

void fix_random_seed(int& seed) {
  // The mask keeps the clock's value from being negative, and the reference hands the chosen seed
  // back to the caller.
  if (seed < 0) seed = static_cast<int>(std::time(nullptr) & INT_MAX);
}

void init_random_generator(int seed, unsigned offset) {
  fix_random_seed(seed);
  std::srand(offset + seed);
}

int get_random_number(int min, int max) {
  if (max < min) flush_exit(ERROR_DATA_MISMATCH, "Trying to draw a random number between %d and %d.", min, max);
  if (min == 0 && max == largest_draw - 1) return std::rand();
  // The 64-bit width cannot overflow, even for the full range of int. Between 3 and 5, a draw of
  // 10 gives 3 + 10 % 3 = 4.
  return static_cast<int>(min + std::rand() % (std::int64_t{max} - min + 1));
}

double get_uniform_random_number() { return std::rand() / (largest_draw - 1.0); }

bool get_bernoulli_random_number(double p) { return p > get_uniform_random_number(); }

void get_random_distribution(std::vector<double>& probabilities, unsigned size) {
  probabilities.resize(size);
  std::ranges::generate(probabilities, get_uniform_random_number);
  const double sum = std::accumulate(probabilities.begin(), probabilities.end(), 0.0);
  // If every draw was 0, the shares are equal instead of a division by zero.
  for (double& probability : probabilities) probability = sum > 0.0 ? probability / sum : 1.0 / size;
}

void get_random_vector(std::vector<double>& values, unsigned size, double min, double max) {
  values.resize(size);
  for (double& value : values) value = std::rand() / double{largest_draw} * (max - min) + min;
}

Tsubset_info id_permutation(unsigned size) { return positions_between(0, size); }

// Sattolo's algorithm.
Tsubset_info random_permutation(unsigned size, int seed, unsigned offset) {
  Tsubset_info permutation = id_permutation(size);
  init_random_generator(seed, offset);
  // Position i swaps only with an earlier one, never with itself, which makes the single cycle.
  // For size 3, swapping 1 with 0 and then 2 with 0 gives 2, 0, 1. A single position stays where
  // it is.
  for (unsigned i = 1; i < size; i++) std::swap(permutation[i], permutation[random_position(i)]);
  return permutation;
}

Tsubset_info random_subset(const Tsubset_info& set, unsigned size, int seed, unsigned offset) {
  if (size > set.size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to draw a subset of size %u from a set of size %zu.", size, set.size());

  // The whole set is permuted even for a small subset, so under one fixed seed and offset a
  // smaller subset begins a larger one.
  Tsubset_info positions = random_permutation(set.size(), seed, offset);
  positions.resize(size);
  return compose(set, positions);
}

Tsubset_info random_multiset(const Tsubset_info& set, unsigned size, int seed, unsigned offset) {
  if (size > 0 && set.empty()) flush_exit(ERROR_DATA_MISMATCH, "Trying to draw %u elements from an empty set.", size);

  Tsubset_info multiset(size);
  init_random_generator(seed, offset);
  // Elements may repeat. An empty set gets here only with size 0, when nothing is drawn.
  for (unsigned& element : multiset) element = set[random_position(set.size())];
  return multiset;
}

void random_shuffle(Tsubset_info& set, unsigned start, unsigned end, int seed, unsigned offset) {
  if (start > end || end > set.size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to shuffle the range from %u to %u of a set of size %zu.", start, end,
               set.size());

  // The end is exclusive. Shuffling 5, 6, 7, 8 from 1 to 3 gives 5, 7, 6, 8, since two elements
  // can only trade places.
  const Tsubset_info range(set.begin() + start, set.begin() + end);
  std::ranges::copy(random_subset(range, end - start, seed, offset), set.begin() + start);
}

Tsubset_info compose(const Tsubset_info& subset, const Tsubset_info& positions) {
  Tsubset_info composition;
  composition.reserve(positions.size());
  for (const unsigned position : positions) {
    // Subset 4, 7, 9 with positions 2, 0 gives 9, 4; position 3 would be an error.
    if (position >= subset.size())
      flush_exit(ERROR_DATA_MISMATCH, "Trying to compose two Tsubset_info objects that cannot be composed.");
    composition.push_back(subset[position]);
  }
  return composition;
}

}  // namespace nimbar
