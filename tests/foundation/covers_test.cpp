/*
 * Checks how a dataset is covered by balls or cells around chosen centres, and how its samples are
 * grouped into chunks. The cover functions return the positions of the centres, and those that
 * work with a cell size also fill a vector of squared radii in the same order. The fixture
 * supplies a common cloud of samples and slow but simple recomputations of distances, cell sizes
 * and uncovered samples, against which the results are held. Small sets on a line have results
 * that can be followed by hand.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/data/distances.h"
#include "foundation/random.h"
#include "support/datasets.h"
#include "support/display_level.h"
#include "support/output.h"

namespace nimbar::test {

namespace {

class Covers : public testing::Test {
 protected:
  // Equal samples at each of the places, one group after the other.
  static Tdataset groups_at(const std::vector<double>& places, unsigned group_size) {
    std::vector<Tpoint> points;
    // Sample i lies at places[i / group_size], so with groups of 6 the positions 24 to 29 belong
    // to the fifth place.
    for (const double place : places) points.insert(points.end(), group_size, {place});
    return dataset_of(points);
  }

  // Searches for a seed whose first random number selects sample 0, because the sequence of rand()
  // depends on the C library. The tests with hand-computed centres need this start. The dataset
  // must not be empty, since its size is the divisor.
  static int seed_that_starts_at_0(const Tdataset& dataset) {
    for (int seed = 1;; seed++) {
      std::srand(seed);
      if (std::rand() % dataset.size() == 0) return seed;
    }
  }

  // The centre itself comes first with distance 0, so entry k - 1 is the squared radius of the
  // smallest ball that holds k samples.
  std::vector<double> sorted_distances_from(unsigned centre) const {
    std::vector<double> distances;
    for (unsigned i = 0; i < cloud.size(); i++) distances.push_back(squared_distance(cloud[i], cloud[centre]));
    std::ranges::sort(distances);
    return distances;
  }

  // Assigns every sample to its closest centre and returns the highest count. There must be at
  // least one centre, as the maximum of an empty range is undefined.
  static unsigned largest_cell_size(const Tdataset& dataset, const Tsubset_info& centres) {
    const Tsample_blocks blocks(dataset.subset(centres));
    std::vector<unsigned> sizes(centres.size());
    for (unsigned i = 0; i < dataset.size(); i++) sizes[blocks.get_index_of_closest_sample(dataset[i])]++;
    return std::ranges::max(sizes);
  }

  // How many samples lie outside the first `count` balls.
  unsigned uncovered(const Tsubset_info& centres, unsigned count) const {
    // Starts with all samples and removes those in each closed ball, so a sample exactly on the
    // boundary counts as covered. Both sides of the comparison are squared.
    Tsubset_info outside = id_permutation(cloud.size());
    for (unsigned c = 0; c < count; c++)
      std::erase_if(outside, [&](unsigned i) { return squared_distance(cloud[i], cloud[centres[c]]) <= radii[c]; });
    return outside.size();
  }

  const Tdisplay_level quiet{0};
  const Tdataset cloud = dataset_of(uniform_points(400, 2, 1));
  // Starts with a stale entry, so a function that appended its radii instead of replacing the
  // content would fail the size checks.
  std::vector<double> radii = {-1.0};
};

}  // namespace

TEST_F(Covers, ByRadiusTakeTheFarthestSampleUntilAllAreNear) {
  // The radius is a plain distance here, not a squared one. From 0, the samples 10 and -10 are
  // equally far and the lower position, 2, goes first. With radius 2 the next centre is 5, after
  // which the sample at 2 is exactly 2 away and needs none. Radius 0 adds it too, but not the
  // second 5.
  const Tdataset line = dataset_of({{0}, {2}, {10}, {-10}, {5}, {5}});
  const std::pair<double, Tsubset_info> cases[] = {
      {INFINITY, {0}}, {10, {0}}, {9.9, {0, 2, 3}}, {2, {0, 2, 3, 4}}, {0, {0, 2, 3, 4, 1}}};
  for (const auto& [radius, centres] : cases)
    EXPECT_EQ(line.create_cover_subset_info_by_radius(radius, seed_that_starts_at_0(line), 0), centres) << radius;
}

TEST_F(Covers, ByCellSizeSplitTheCellThatWasLargestOneStepEarlier) {
  // The centre at 100 takes the largest cell, yet the next centre, 10, still comes from the cell of 0. Then comes 60.
  const Tdataset line = groups_at({0, 10, 60, 90, 100}, 6);
  const int seed = seed_that_starts_at_0(line);
  const Tdisplay_level level(1);
  Tsubset_info centres;
  EXPECT_EQ(output_of([&] { centres = line.create_cover_subset_info_by_kNN(12, seed, false, radii, 0); }),
            "\nFound 4 centers for a dataset of size 30.");
  // After 0 and 100 the cells hold 12 and 18 samples, after 10 they hold 6, 18 and 6. Splitting
  // off 60 leaves 90 and 100 together with 12, which is allowed, so the search ends.
  EXPECT_EQ(centres, (Tsubset_info{0, 24, 6, 12}));
  // Each ball reaches its 12th nearest sample: from 60 that is one at 90, hence 30 * 30 = 900,
  // while the other centres have a group 10 away.
  EXPECT_EQ(radii, (Tpoint{100, 100, 100, 900}));

  EXPECT_EQ(output_of([&] { centres = line.create_cover_subset_info_by_kNN(12, seed, true, radii, 0); }),
            "\nFound 4 centers for a dataset of size 30. Reduced to 3 centers.");
  // Without the centre 0 its samples join the cell of 10, which then holds exactly 12. Dropping
  // another centre would create a cell of 18.
  EXPECT_EQ(centres, (Tsubset_info{24, 6, 12}));
  EXPECT_EQ(radii, (Tpoint{100, 100, 900}));
}

TEST_F(Covers, ByCellSizeKeepEveryCellSmallAlsoWhenReduced) {
  const Tsubset_info all = cloud.create_cover_subset_info_by_kNN(30, 4, false, radii, 0);
  const Tsubset_info reduced = cloud.create_cover_subset_info_by_kNN(30, 4, true, radii, 0);
  EXPECT_LE(largest_cell_size(cloud, all), 30u);
  // Without the last centre found some cell is still too large, so the search stops as soon as it
  // may. This relies on the centres being in the order of their selection.
  EXPECT_GT(largest_cell_size(cloud, {all.begin(), all.end() - 1}), 30u);
  EXPECT_LE(largest_cell_size(cloud, reduced), 30u);
  EXPECT_LT(reduced.size(), all.size());
  ASSERT_EQ(radii.size(), reduced.size());
  for (unsigned c = 0; c < reduced.size(); c++) EXPECT_EQ(radii[c], sorted_distances_from(reduced[c])[29]);
}

TEST_F(Covers, ByCellSizeDivideACoreThatIsNearestToAllOtherSamples) {
  std::vector<Tpoint> points = uniform_points(300, 40, 1);
  // The scale grows from 1 to 1.03^299, about 6900, so the early samples form a tiny core. Far
  // samples in 40 dimensions point in nearly orthogonal directions and are closer to the core than
  // to each other, so a new far centre takes hardly any samples from the core's cell.
  for (unsigned i = 0; i < points.size(); i++)
    for (double& coordinate : points[i]) coordinate = (coordinate - 0.5) * std::pow(1.03, i);
  const Tdataset star = dataset_of(points);
  const Tsubset_info centres = star.create_cover_subset_info_by_kNN(100, seed_that_starts_at_0(star), false, radii, 0);
  EXPECT_LE(largest_cell_size(star, centres), 100u);
}

TEST_F(Covers, RegionsAreAddedUntilFewEnoughSamplesAreLeftOut) {
  const Tsubset_info farthest_first = cloud.create_cover_subset_info_by_radius(0.0, 4, 0);
  // A negative fraction allows no sample to be left out, and 0.51 of the cell size 50 is 25.5, cut
  // to 25.
  for (const auto& [fraction, allowance] : {std::pair(-1.0, 0u), std::pair(0.51, 25u)}) {
    const Tsubset_info centres = cloud.create_region_subset_info(50, 4, fraction, radii, 0);
    ASSERT_EQ(radii.size(), centres.size());
    EXPECT_TRUE(std::equal(centres.begin(), centres.end(), farthest_first.begin()));
    EXPECT_LE(uncovered(centres, centres.size()), allowance);
    // One region fewer would leave out too many samples, so no region is superfluous at the end of
    // the list.
    EXPECT_GT(uncovered(centres, centres.size() - 1), allowance);
    EXPECT_EQ(radii.back(), sorted_distances_from(centres.back())[49]);
  }
}

TEST_F(Covers, ASmallSetGetsOneBall) {
  const int seed = seed_that_starts_at_0(cloud);
  EXPECT_EQ(cloud.create_cover_subset_info_by_kNN(400, seed, true, radii, 0), Tsubset_info{0});
  // Emptying the radii keeps the result of the first call from being mistaken for that of the
  // second.
  EXPECT_EQ(std::exchange(radii, {}), Tpoint{sorted_distances_from(0).back()});
  EXPECT_EQ(cloud.create_region_subset_info(400, seed, 0.0, radii, 0), Tsubset_info{0});
  EXPECT_EQ(radii, Tpoint{sorted_distances_from(0).back()});
}

TEST_F(Covers, OfASubsampleScaleTheCellSizeAndMapTheCentresBack) {
  // The same seed must draw the same subsample inside the cover functions, whose centres are then
  // compared as positions in the whole cloud.
  const Tsubset_info positions = random_subset(id_permutation(400), 100, 4);
  const Tdataset part = cloud.subset(positions);
  EXPECT_EQ(cloud.create_cover_subset_info_by_radius(0.3, 4, 100),
            compose(positions, part.create_cover_subset_info_by_radius(0.3, 4, 101)));
  // The cell size shrinks with the data: 83 * 100 / 400 is 20.75, cut to 20. The radius above is a
  // distance and stays 0.3.
  EXPECT_EQ(cloud.create_cover_subset_info_by_kNN(83, 4, true, radii, 100),
            compose(positions, part.create_cover_subset_info_by_kNN(20, 4, true, radii, 0)));
  EXPECT_EQ(cloud.create_region_subset_info(83, 4, 0.1, radii, 100),
            compose(positions, part.create_region_subset_info(20, 4, 0.1, radii, 0)));
}

TEST_F(Covers, EndWhenDistancesOverflow) {
  // The squared distances between the groups are infinite although all coordinates are finite. The
  // search must still find one centre per place and then stop.
  const Tdataset far = groups_at({-1e308, 0, 1e308}, 10);
  EXPECT_EQ(far.create_cover_subset_info_by_radius(1.0, 1, 0).size(), 3u);
  EXPECT_EQ(far.create_cover_subset_info_by_kNN(10, 1, true, radii, 0).size(), 3u);
  EXPECT_EQ(far.create_region_subset_info(10, 1, 0.0, radii, 0).size(), 3u);
}

TEST_F(Covers, ThatCannotBeBuiltAreErrors) {
  const auto cell_error = [&](const Tdataset& dataset, unsigned k, unsigned subset_size) {
    return error_of([&] { dataset.create_cover_subset_info_by_kNN(k, 1, true, radii, subset_size); });
  };
  EXPECT_EQ(cell_error(cloud.subset(id_permutation(10)), 1, 0), "Found 3 centers for a dataset of size 10");
  // Equal samples cannot be separated, so no number of centres brings a cell of 500 down to 499.
  // In this case and the one above, the search gives up at one centre more than a fifth of the
  // samples.
  EXPECT_EQ(cell_error(groups_at({0, 1}, 500), 499, 0), "Found 201 centers for a dataset of size 1000");
  // The scaled cell size is 3 * 100 / 400, which is cut to 0.
  EXPECT_TRUE(contains(cell_error(cloud, 3, 100), "size 0"));
  EXPECT_TRUE(contains(error_of([&] { cloud.create_region_subset_info(0, 1, 0.0, radii, 0); }), "size 0"));
  EXPECT_TRUE(contains(cell_error(Tdataset(), 1, 0), "empty"));
  for (const double place : {NAN, INFINITY})
    EXPECT_TRUE(contains(error_of([&] {
                           groups_at({0, place}, 1).create_cover_subset_info_by_radius(1.0, 1, 0);
                         }),
                         "not finite"));
}

TEST_F(Covers, TheApproximateRadiusIsHalfTheSquaredDiameterOfALine) {
  // The extreme places are 0 and 3, so the result is 3 * 3 / 2 = 4.5.
  EXPECT_EQ(groups_at({1, 2, 0, 1.5, 3, 1}, 1).get_approximate_radius(), 4.5);
}

TEST(Grouping, PutsClustersIntoChunks) {
  std::vector<Tpoint> points = uniform_points(90, 2, 1);
  for (unsigned i = 0; i < 90; i++) points[i][0] += 100 * (i % 3);
  const Tdataset original = dataset_of(points);
  Tdataset grouped = original;
  Tsubset_info permutation;
  EXPECT_EQ(output_of([&] { grouped.group_spatially(30, 3, permutation); }), "");
  EXPECT_EQ(grouped, original.subset(permutation));
  // Sample i belongs to cluster i % 3. Which cluster fills which chunk is left open, but inside a
  // chunk the old order must remain: if the chunk at 30 starts with sample 2, position 31 must
  // hold sample 5.
  for (unsigned p = 0; p < 90; p++) EXPECT_EQ(permutation.at(p), permutation[p - p % 30] % 3 + 3 * (p % 30));
}

TEST(Grouping, FillsEveryChunkToItsCapacityInTheOldOrder) {
  for (const auto& [chunk_size, chunks] : {std::pair(7u, 1u), std::pair(64u, 4u), std::pair(40u, 3u)}) {
    Tsubset_info permutation;
    dataset_of(uniform_points(200, 3, 1)).group_spatially(chunk_size, chunks, permutation);
    EXPECT_TRUE(std::ranges::is_permutation(permutation, id_permutation(200)));
    // The order may only break where a new chunk starts. The last chunk runs on to the end of the
    // data: with 3 chunks of 40, breaks are possible at 40 and 80 but not at 120, and a single
    // chunk keeps the old order entirely.
    for (unsigned p = 1; p < permutation.size(); p++)
      EXPECT_TRUE(permutation[p - 1] < permutation[p] || (p % chunk_size == 0 && p / chunk_size < chunks));
  }
}

TEST(Grouping, FailsWithoutLeavingTheDisplayLowered) {
  const Tdisplay_level level(2);
  Tdataset dataset = dataset_of(uniform_points(10, 2, 1));
  Tsubset_info permutation;
  for (const unsigned chunks : {0, 4, 5})
    EXPECT_NE(error_of([&] { dataset.group_spatially(3, chunks, permutation); }), no_error);
  // The errors must not skip the step that restores the level.
  EXPECT_EQ(info_mode, 2u);
}

}  // namespace nimbar::test
