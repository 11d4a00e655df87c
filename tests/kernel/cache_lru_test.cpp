/*
 * Checks which slot or position an entry gets in two small containers of row and sample numbers,
 * and which entry has to give way when they are full.
 */
#include "kernel/matrix/cache_lru.h"

#include <gtest/gtest.h>

#include "kernel/matrix/ordered_index_set.h"

namespace nimbar::test {

TEST(CacheLru, ANewRowTakesTheSlotOfTheLeastRecentlyUsed) {
  Tcache_lru cache(3);
  for (const auto& [row, slot] : {std::pair{5u, 0u}, {7u, 1u}, {9u, 2u}, {5u, 0u}, {11u, 1u}})
    EXPECT_EQ(cache.insert(row), slot) << row;
  EXPECT_EQ(cache.hit_rate(), 1.0);

  EXPECT_FALSE(cache.exists(7));
  EXPECT_TRUE(cache.exists(9));  // which is no use of it
  EXPECT_EQ(cache.insert(13), 2u);
  // Row 5 becomes the most recent, which leaves row 11 in slot 1 as the oldest.
  cache.update(5);
  EXPECT_EQ(cache.insert(15), 1u);
  EXPECT_EQ(cache.hit_rate(), 0.5);

  cache.clear();
  EXPECT_FALSE(cache.exists(5));
  EXPECT_EQ(cache.insert(15), 0u);
  EXPECT_EQ(cache.insert(5), 1u);
}

TEST(CacheLru, WithoutCapacityNothingStays) {
  Tcache_lru cache;
  EXPECT_EQ(cache.insert(4), 0u);
  EXPECT_FALSE(cache.exists(4));
}

TEST(OrderedIndexSet, KeepsTheBestAndAmongEqualsTheEarlier) {
  const auto kept = [](unsigned capacity, bool ascending) {
    Tordered_index_set set(capacity, !ascending);
    set.insert(1, 0.6);
    // Drops index 1 and also reverses the order given to the constructor. With room for three,
    // index 2 ties with 4 at 0.5 but came later, so it goes.
    set.clear(ascending);
    for (const auto& [index, value] : {std::pair{4u, 0.5}, {9u, 0.7}, {2u, 0.5}, {7u, 0.9}}) set.insert(index, value);
    return std::vector(set.indices().begin(), set.indices().end());
  };
  EXPECT_EQ(kept(3, false), (std::vector{7u, 9u, 4u}));
  EXPECT_EQ(kept(5, true), (std::vector{4u, 2u, 9u, 7u}));
  EXPECT_TRUE(kept(0, false).empty());
}

}  // namespace nimbar::test
