/*
 * Checks merge_sort_up by sorting a vector of companions along with the keys, so that the
 * companions show where each key went. The order among equal keys is pinned exactly, and a large
 * shuffled input checks that both vectors move together.
 */
#include "foundation/merge_sort.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>

namespace nimbar::test {

namespace {

// The keys' companions a, b, c, ... after the sort.
std::string order_of(std::vector<double> keys) {
  std::vector<char> letters(keys.size());
  std::iota(letters.begin(), letters.end(), 'a');
  merge_sort_up(keys, letters);
  return {letters.begin(), letters.end()};
}

}  // namespace

TEST(MergeSort, LeavesEqualKeysAsTheExchangesDo) {
  EXPECT_EQ(order_of({}), "");
  EXPECT_EQ(order_of({2, 1, 1}), "bca");
  EXPECT_EQ(order_of({2, 2, 1, 3}), "cbad");  // a jumps over b
  // The two 2s come out reversed (d, c), while the two 3s keep their order (a, b).
  EXPECT_EQ(order_of({3, 3, 2, 2, 1}), "edcab");
  EXPECT_EQ(order_of({2, 1, NAN, 0}), "bacd");
}

TEST(MergeSort, MovesCompanionsWithManyDistinctKeys) {
  std::vector<unsigned> keys(200000);
  std::iota(keys.begin(), keys.end(), 0);
  const std::vector<unsigned> sorted = keys;
  std::ranges::shuffle(keys, std::mt19937(1));
  std::vector<unsigned> companions = keys;
  merge_sort_up(keys, companions);
  EXPECT_TRUE(keys == sorted);
  EXPECT_TRUE(companions == sorted);
}

}  // namespace nimbar::test
