/*
 * Checks the random functions against the raw std::rand sequence: draws_after records ten draws of
 * a seed, and the tests compute from them what a function has to return. Since std::rand has one
 * global state, the seeding, the order of calls and the number of draws matter. A std::rand call
 * after a function shows how many draws it took.
 */
#include "foundation/random.h"

#include <climits>
#include <cstdlib>

#include "support/output.h"

namespace nimbar::test {

namespace {

std::vector<int> draws_after(unsigned seed) {
  std::srand(seed);
  std::vector<int> draws(10);
  for (int& draw : draws) draw = std::rand();
  return draws;
}

}  // namespace

TEST(Random, EveryValueTakesOneDraw) {
  const std::vector<int> draws = draws_after(7);
  // The arguments 5 and 2 lead to the sequence of seed 7, as do 6 and 1 in the calls below.
  init_random_generator(5, 2);
  EXPECT_EQ(get_random_number(-3, 5), draws[0] % 9 - 3);
  EXPECT_EQ(get_random_number(INT_MIN, INT_MAX), INT_MIN + draws[1]);
  EXPECT_EQ(get_uniform_random_number(), draws[2] / 2147483646.0);
  EXPECT_EQ(get_bernoulli_random_number(0.5), draws[3] < INT_MAX / 2);

  std::vector<double> values;
  get_random_vector(values, 1, 2.0, 6.0);
  EXPECT_DOUBLE_EQ(values.at(0), 2.0 + 4.0 * draws[4] / INT_MAX);
  get_random_distribution(values, 2);
  // The factor 1.0 makes the sum a double, since two draws together can exceed INT_MAX.
  EXPECT_DOUBLE_EQ(values.at(1), draws[6] / (1.0 * draws[5] + draws[6]));
  EXPECT_EQ(std::rand(), draws[7]);

  const Tsubset_info set = {10, 11, 12};
  EXPECT_EQ(random_multiset(set, 2, 6, 1), (Tsubset_info{set[draws[0] % 3], set[draws[1] % 3]}));
  EXPECT_EQ(std::rand(), draws[2]);
}

TEST(Random, APermutationIsOneCycleAndTakesOneDrawLessThanItsSize) {
  const std::vector<int> draws = draws_after(7);
  const Tsubset_info permutation = random_permutation(9, 6, 1);
  EXPECT_EQ(std::rand(), draws[8]);
  // The last draw picks one of the positions 0 to 7 for the value 8, so 8 cannot stay in its
  // place.
  EXPECT_EQ(permutation[draws[7] % 8], 8u);

  unsigned cycle_length = 1;
  // The bound on cycle_length ends the walk if it is caught in a cycle that does not contain 0.
  for (unsigned i = permutation[0]; i != 0 && cycle_length <= 9; i = permutation[i]) cycle_length++;
  EXPECT_EQ(cycle_length, 9u);

  // Size 0 takes no draw but still seeds, so the next draw is the first one of seed 7.
  EXPECT_TRUE(random_permutation(0, 7).empty());
  EXPECT_EQ(std::rand(), draws[0]);
}

TEST(Random, SubsetsAndShufflesFollowThePermutation) {
  const Tsubset_info p = random_permutation(4, 3, 1);
  EXPECT_EQ(random_subset({10, 11, 12, 13}, 2, 3, 1), (Tsubset_info{10 + p[0], 10 + p[1]}));

  Tsubset_info set = id_permutation(6);
  random_shuffle(set, 1, 5, 3, 1);
  // The end 5 is exclusive: positions 1 to 4 are shuffled, and 0 and 5 stay.
  EXPECT_EQ(set, (Tsubset_info{0, 1 + p[0], 1 + p[1], 1 + p[2], 1 + p[3], 5}));

  std::vector<char> letters = {'a', 'b', 'c'};
  apply_permutation(letters, {2, 0, 1});
  EXPECT_EQ(letters, (std::vector{'c', 'a', 'b'}));
}

TEST(Random, ImpossibleRequestsAreErrors) {
  Tsubset_info set = {5, 7, 9};
  EXPECT_TRUE(contains(error_of([&] { compose(set, {0, 3}); }), "cannot be composed"));
  EXPECT_TRUE(contains(error_of([&] { apply_permutation(set, {1, 0}); }), "mismatching size"));
  EXPECT_NE(error_of([&] { random_subset(set, 4, 1); }), no_error);
  EXPECT_NE(error_of([&] { random_shuffle(set, 1, 4, 1, 0); }), no_error);
  EXPECT_NE(error_of([] { random_multiset({}, 1, 1); }), no_error);
  EXPECT_NE(error_of([] { get_random_number(1, 0); }), no_error);
}

}  // namespace nimbar::test
