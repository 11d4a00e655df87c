/*
 * Checks squared distances of dense and sparse samples against hand-worked values, then takes the
 * pairwise function as reference for the block-wise one, and last tests the nearest-sample search.
 */
#include "foundation/data/distances.h"

#include "support/datasets.h"
#include "support/output.h"

namespace nimbar::test {

TEST(Distances, DoNotCancelInAnyStorageOrDimension) {
  const Tdataset dense = dataset_of({{1e9 + 0.5, 0, 3}, {1e9, 2, 0}, {1e9}});
  const Tdataset sparse = sparse_copy_of(dense);
  // Samples 0 and 1 give 0.25 + 4 + 9 = 13.25; coordinates a shorter sample lacks count as 0.
  // Doubles near 1e18 lie 128 apart, so subtracting squared norms would lose these values.
  const double expected[3][3] = {{0, 13.25, 9.25}, {13.25, 0, 4}, {9.25, 4, 0}};
  for (const Tdataset& x : {dense, sparse})
    for (const Tdataset& y : {dense, sparse})
      for (unsigned i = 0; i < 3; i++)
        for (unsigned j = 0; j < 3; j++) EXPECT_EQ(squared_distance(x[i], y[j]), expected[i][j]);
}

TEST(Distances, BlocksGiveTheSameBitsInAnyPieces) {
  const Tdataset dense = dataset_of(uniform_points(77, 5, 1));
  const Tsample strangers[] = {dense[3], Tsample(dense[3], LSV), Tsample(Tpoint{1, 2}, 0.0)};
  for (const Tdataset& dataset : {dense, sparse_copy_of(dense)}) {
    const Tsample_blocks blocks(dataset);
    for (const Tsample& x : strangers) {
      Tpadded_array distances(77);
      // Each result lands at its sample's own index, so the pieces may come in either order.
      blocks.squared_distances(x, 8, 77, distances.data());
      blocks.squared_distances(x, 0, 8, distances.data());
      for (unsigned k = 0; k < 77; k++) EXPECT_EQ(distances[k], squared_distance(x, dataset[k]));
    }
  }
}

TEST(Distances, TheClosestSampleIsTheFirstOfTheNearest) {
  std::vector<Tpoint> points(601, Tpoint{9});
  points[300] = {2};
  points[600] = {-2};
  const Tsample origin(Tpoint{0.0}, 0.0);
  const Tsample left(Tpoint{-0.5}, 0.0);
  // 2 and -2 tie at squared distance 4; the lower index wins.
  EXPECT_EQ(dataset_of(points).get_index_of_closest_sample(&origin), 300u);
  // Here 2.25 at the last index beats 6.25 at 300.
  EXPECT_EQ(dataset_of(points).get_index_of_closest_sample(&left), 600u);
  EXPECT_EQ(error_of([&] { Tdataset().get_index_of_closest_sample(&origin); }),
            "Trying to get the closest sample in an empty data set.");
}

}  // namespace nimbar::test
