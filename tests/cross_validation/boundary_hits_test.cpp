/*
 * Checks that the six counters of choices on the edge of the grid stay apart when they are added,
 * and that the view by axis pairs the two counters of each axis correctly.
 */
#include "cross_validation/boundary_hits.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace nimbar::test {

// Lists the counters in the order in which the tests initialise them, so that one comparison
// covers all six.
std::vector<unsigned> counts_of(const Tboundary_hits& hits) {
  return {hits.hit_largest_gamma,   hits.hit_smallest_gamma, hits.hit_largest_lambda,
          hits.hit_smallest_lambda, hits.hit_largest_weight, hits.hit_smallest_weight};
}

TEST(BoundaryHits, AddEachCounterToItselfOnly) {
  Tboundary_hits sum{.hit_largest_gamma = 1,
                     .hit_smallest_gamma = 2,
                     .hit_largest_lambda = 3,
                     .hit_smallest_lambda = 4,
                     .hit_largest_weight = 5,
                     .hit_smallest_weight = 6};
  // Adding the object to itself doubles each counter, and the next sum may change the last one
  // alone: 6 + 6 + 100 = 112.
  sum += sum;
  sum += {.hit_smallest_weight = 100};
  EXPECT_EQ(counts_of(sum), std::vector<unsigned>({2, 4, 6, 8, 10, 112}));
}

// Each counter holds a number of its own, so that a counter taken for another shows.
TEST(BoundaryHits, PairTheCountersOfEachAxisInTheOrderOfTheGrid) {
  const std::array<Taxis_hits, 3> axes = hits_by_axis({.hit_largest_gamma = 1,
                                                       .hit_smallest_gamma = 2,
                                                       .hit_largest_lambda = 3,
                                                       .hit_smallest_lambda = 4,
                                                       .hit_largest_weight = 5,
                                                       .hit_smallest_weight = 6});
  // The lower edge comes first here, the reverse of the initialisers: gamma has 2 hits at its
  // smallest value, then 1 at its largest.
  const std::tuple<std::string, unsigned, unsigned> expected[] = {{"gamma", 2, 1}, {"weight", 6, 5}, {"lambda", 4, 3}};
  for (unsigned i = 0; i < axes.size(); i++)
    EXPECT_EQ(std::tuple(std::string(axes[i].axis), axes[i].lower, axes[i].upper), expected[i]);
}

}  // namespace nimbar::test
