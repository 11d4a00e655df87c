/*
 * Checks quantiles, the description of a data set by Tdataset_info and the scaling of coordinates.
 * The later parts build on the earlier ones: label and coordinate quantiles enter the description,
 * and quantiles or moments give the scale and the translation. The expected numbers are small
 * enough to be worked out by hand, and edge cases add NaN, infinite, constant and missing values.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/data/dataset_info.h"
#include "foundation/data/quantile.h"
#include "support/datasets.h"
#include "support/output.h"

namespace nimbar::test {

namespace {

using Tpair = std::pair<double, double>;

// The samples have no coordinates, so the description rests on the labels alone.
Tdataset_info info_of_labels(const std::vector<double>& labels) {
  return Tdataset_info(Tdataset(nullptr, labels.size(), 0, labels.data()));
}

}  // namespace

TEST(Quantile, GivesTheEndsOfAGapOrAValueAndAPointNextToIt) {
  // If tau times the size is a whole number, the result is the two values around that gap: 0.5 * 4
  // = 2 gives the second and the third. Otherwise one end is the value itself and the other the
  // middle to a neighbour: 0.25 * 7 = 1.75 leads to the second value, 2, and to 1.5. The median of
  // three values is 2 at both ends. NaNs are left out before counting.
  const struct {
    std::vector<double> values;
    double tau;
    Tpair expected;
  } cases[] = {{{4, 1, 3, 2}, 0.5, {2, 3}},
               {{1, 2, 3}, 0.5, {2, 2}},
               {{1, 2, 3, 4, 5}, 0.1, {1, 1.5}},
               {{1, 2, 3, 4, 5, 6, 7}, 0.25, {1.5, 2}},
               {{1, 2}, 0.9, {1.5, 2}},
               {{3, 3, 3}, 0.5, {3, 3}},
               {{5, 1, 4}, 0.0, {1, 1}},
               {{5, 1, 4}, 1.0, {5, 5}},
               {{NAN, 1, 2, NAN, 3, 4}, 0.5, {2, 3}}};
  for (const auto& [values, tau, expected] : cases) EXPECT_EQ(quantile(values, tau), expected) << tau;

  // The last two arguments are a start and a length. A length beyond the end is cut, while a start
  // that leaves no value is an error. If NaNs are all there is, the result is NaN and no error.
  EXPECT_EQ(quantile({9, 1, 2, 9}, 0.5, 1, 2), Tpair(1, 2));
  EXPECT_EQ(quantile({9, 1, 2}, 0.5, 1, 100), Tpair(1, 2));
  EXPECT_NE(error_of([] { quantile({1}, 0.5, 1); }), no_error);
  EXPECT_TRUE(std::isnan(quantile({NAN}, 0.5).first));
}

TEST(Quantile, IsFoundAmongNeighbouringHugeAndInfiniteValues) {
  // The values increase, so extremes[j] is the smaller one of each pair. Among them are
  // neighbouring doubles, whose middle rounds to one of them, and pairs whose sum or difference
  // overflows.
  const std::vector<double> extremes = {-INFINITY,   -DBL_MAX,    0.0,           DBL_TRUE_MIN, 1.0,
                                        1 + 0x1p-52, 1 + 0x1p-51, DBL_MAX * 0.9, DBL_MAX,      INFINITY};
  for (unsigned i = 0; i < extremes.size(); i++) {
    for (unsigned j = 0; j < i; j++) {
      const double low = extremes[j];
      const double high = extremes[i];
      EXPECT_EQ(quantile({high, low}, 0.25).first, low) << high;
      EXPECT_EQ(quantile({high, low}, 0.75).second, high) << low;
      EXPECT_EQ(quantile({high, low}, 0.5), Tpair(low, high));
      // A tau outside 0 to 1, or a NaN, still has to give a number of at least the smaller value;
      // a NaN result would fail the comparison.
      for (const double tau : {-1.0, 2.0, double{NAN}}) EXPECT_GE(quantile({high, low}, tau).first, low);
    }
  }
}

TEST(Quantile, TheKthSmallestIsThatOfASortedCopy) {
  std::vector<double> values = uniform_points(1, 100, 1)[0];
  // Rounding down creates ties, and values above 0.9 become infinite, so the search has to cope
  // with both.
  for (double& value : values) value = value > 0.9 ? INFINITY : std::floor(40 * value);
  std::vector<double> sorted = values;
  std::ranges::sort(sorted);
  for (unsigned k = 1; k <= 100; k++) EXPECT_EQ(kth_smallest(values, k), sorted[k - 1]);
  EXPECT_NE(error_of([&] { kth_smallest(values, 0); }), no_error);
  EXPECT_NE(error_of([&] { kth_smallest(values, 101); }), no_error);
}

TEST(DatasetInfo, CountsAndFindsClassesOfAnyRange) {
  // The labels span 4e9, more than an int can hold, so their difference must not be computed as an
  // int. 5 and 2e9 both occur twice, and the smaller one, at index 1, counts as most frequent.
  const Tdataset_info info = info_of_labels({2e9, 5, -2e9, 5, 2e9});
  EXPECT_EQ(info.kind, CLASSIFICATION_DATA);
  EXPECT_EQ(info.label_list, (std::vector{-2000000000, 5, 2000000000}));
  EXPECT_EQ(info.label_counts, (std::vector{1u, 2u, 2u}));
  EXPECT_EQ(info.most_frequent_label_index, 1u);
  EXPECT_EQ(info.find_label(2e9), 2u);
  // The fraction of 5.5 is dropped, which leads to the label 5 at index 1. For an unknown label
  // get_label_number gives 0, which could also be an index; find_label tells the two apart by
  // nullopt.
  EXPECT_EQ(info.get_label_number(5.5), 1u);
  for (const double stranger : {4.5, 6.0, -3e9, 1e300, double{NAN}}) {
    EXPECT_EQ(info.find_label(stranger), std::nullopt);
    EXPECT_EQ(info.get_label_number(stranger), 0u);
  }
  EXPECT_TRUE(info_of_labels({}).label_list.empty());
}

TEST(DatasetInfo, DescribesRegressionLabels) {
  const Tdataset_info info = info_of_labels({0.5, -6.5, 1.5, 0.5});
  EXPECT_EQ(info.kind, REGRESSION_DATA);
  EXPECT_EQ(info.label_abs_max, 6.5);
  EXPECT_EQ(info.label_mean, -1.0);
  // The mean is -4 / 4 = -1, and the squared deviations are divided by the number of labels, 4,
  // not by 3.
  EXPECT_EQ(info.label_variance, (2.25 + 30.25 + 6.25 + 2.25) / 4);
  EXPECT_EQ(Tpair(info.label_lower_quantile, info.label_upper_quantile), Tpair(-6.5, 1.5));

  const Tdataset_info pair = info_of_labels({0.5, 3.5});
  EXPECT_EQ(pair.label_median, 2.0);
  EXPECT_EQ(pair.label_mean_abs_deviation, 1.5);

  // 3e9 is whole but fits no int, so the labels count as real ones; so do labels that are missing
  // altogether.
  EXPECT_EQ(info_of_labels({1, 3e9}).kind, REGRESSION_DATA);
  EXPECT_EQ(Tdataset_info(Tdataset(nullptr, 2, 0, nullptr)).kind, REGRESSION_DATA);
}

TEST(DatasetInfo, DescribesCoordinatesWithZerosWhereNothingIsStored) {
  const Tdataset dense = dataset_of({{1.5, 7}, {0.5, 7, 4}, {3.5, 7, 0}, {2.5, 7, 4}});
  // Row 0 has no third coordinate, which counts as 0. Both storages have to give the same
  // description, so zeros that are not stored must enter the means, quantiles and value lists.
  for (const Tdataset& dataset : {dense, sparse_copy_of(dense)}) {
    const Tdataset_info info(dataset, false, 0.5);
    EXPECT_EQ(info.coord_means, (Tpoint{2, 7, 2}));
    EXPECT_EQ(info.coord_minima, (Tpoint{0.5, 7, 0}));
    EXPECT_EQ(info.coord_maxima, (Tpoint{3.5, 7, 4}));
    // Here the squared deviations, 5 in sum, are divided by 4 - 1, unlike those of the labels.
    EXPECT_DOUBLE_EQ(info.coord_variances[0], 5.0 / 3);
    EXPECT_EQ(info.coord_lower_quantiles, (Tpoint{1.5, 7, 0}));
    EXPECT_EQ(info.coord_upper_quantiles, (Tpoint{2.5, 7, 4}));
    EXPECT_EQ(info.categorial_coords, (Tsubset_info{1, 2}));
    EXPECT_EQ(info.categorial_values, (std::vector<std::vector<int>>{{7}, {0, 4}}));
    EXPECT_EQ(info.varying_coords, (Tsubset_info{0, 2}));
    // In coordinate 0 the quantiles are 1.5 and 2.5; sample 1 with 0.5 and sample 2 with 3.5 lie
    // outside.
    EXPECT_EQ(info.outlier_samples, (std::set{1u, 2u}));
  }
  EXPECT_EQ(Tdataset_info(dense, false, 0.7).coord_lower_quantiles, Tpoint(3, DBL_MAX));
  EXPECT_TRUE(Tdataset_info(dense).coord_means.empty());
}

TEST(Scaling, MapsEachCoordinateByItsMethod) {
  const Tdataset dataset = dataset_of({{2, 3, 0}, {4, 3, 1}, {6, 3, 2}});
  // Coordinate 0 runs from 2 to 6. To the unit interval this gives scale 1 / 4 and translation
  // -0.5, and otherwise 1 / 2 and -2 for the range -1 to 1. Standard scaling takes mean 4 and
  // deviation 2. The constant coordinate keeps scale 1 and is moved to 0. Uniform scaling uses the
  // smallest scale for every coordinate and, in the quantile case, moves each maximum to 1: 1 -
  // 0.25 * 2 = 0.5 for the last.
  const struct {
    unsigned method;
    bool uniform;
    bool to_unit;
    Tpoint scale;
    Tpoint translate;
  } cases[] = {{QUANTILE_SCALING, false, true, {0.25, 1, 0.5}, {-0.5, -3, 0}},
               {QUANTILE_SCALING, false, false, {0.5, 1, 1}, {-2, -3, -1}},
               {QUANTILE_SCALING, true, true, {0.25, 0.25, 0.25}, {-0.5, 0.25, 0.5}},
               {STANDARD_SCALING, false, false, {0.5, 1, 1}, {-2, -3, -1}},
               {STANDARD_SCALING, true, true, {0.5, 0.5, 0.5}, {-2, -1.5, -0.5}}};
  Tpoint scale;
  Tpoint translate;
  for (const auto& expected : cases) {
    dataset.compute_scaling(scale, translate, 0.0, expected.method, expected.uniform, expected.to_unit);
    EXPECT_EQ(scale, expected.scale);
    EXPECT_EQ(translate, expected.translate);
  }

  // The reciprocal of a range of 1e-320 would overflow to infinity, so the range counts as
  // constant and the scale stays 1.
  dataset_of({{0}, {1e-320}}).compute_scaling(scale, translate, 0.0, QUANTILE_SCALING, false, true);
  EXPECT_EQ(scale, Tpoint{1});
  EXPECT_NE(error_of([&] { dataset.compute_scaling(scale, translate, 0.7, QUANTILE_SCALING, false, true); }), no_error);
}

TEST(Scaling, ChangesOnlyTheCoordinatesAndOnlyOfThisSet) {
  const Tdataset source = dataset_of({{2, 3}, {6, 3}}, {-1, 1});
  source.sample(1)->number = 9;
  source.sample(1)->weight = 2.0;
  Tdataset scaled = source;
  EXPECT_EQ(error_of([&] {
              scaled.apply_scaling({1}, {0, 0});
            }),
            "Trying to scale a data set of dimension 2 by scale and translate vectors of size 1 and 2.");

  scaled.apply_scaling({0.25, 1}, {-0.5, -3});
  EXPECT_EQ(scaled, dataset_of({{0, 0}, {1, 0}}, {-1, 1}));
  // A copy may share its samples with the source. Scaling has to leave the copy with samples of
  // its own, or the source would change as well, which the last line rules out.
  EXPECT_TRUE(scaled.owns_samples());
  EXPECT_EQ(scaled[1].number, 9u);
  EXPECT_EQ(scaled[1].weight, 2.0);
  EXPECT_EQ(source, dataset_of({{2, 3}, {6, 3}}, {-1, 1}));
}

}  // namespace nimbar::test
