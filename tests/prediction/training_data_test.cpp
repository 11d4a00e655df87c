/*
 * Checks how samples are scaled onto the unit cube and how such a scaling survives being written
 * as text and read back. The scaling tests build a Tscaling from a tiny data set, send it through
 * text_of and read_from_file, and compare the images of samples or ask is_same_as. The
 * Ttraining_data tests swap one scaling for another on samples that came scaled, and check which
 * values are refused. The expected numbers follow from the map x -> factor * x + shift.
 */
#include "prediction/training_data.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "support/datasets.h"
#include "support/records.h"

namespace nimbar::test {

namespace {

Tpoint point_of(const Tsample& sample, unsigned dim) {
  Tpoint point;
  for (unsigned j = 0; j < dim; j++) point.push_back(sample.coord(j));
  return point;
}

std::string text_of(const Tscaling& scaling, bool flag_ends_line) {
  return written_by([&](FILE* fp) { scaling.write_to_file(fp, flag_ends_line); });
}

}  // namespace

TEST(Scaling, WritesItsFlagAndVectors) {
  // The first coordinate runs from 2 to 6, so its factor is 1 / 4 = 0.25 and its shift -2 * 0.25 =
  // -0.5. The second runs from 0 to 2000, which gives 0.0005 and 0. The file holds the factors
  // first, then the shifts, each vector after its size.
  const Tscaling scaling = Tscaling::onto_unit_cube(dataset_of({{2, 0}, {6, 2000}}));
  const std::string vectors = "2\n0.250000000000000 0.000500000000000 \n2\n-0.500000000000000 0.000000000000000 \n";
  EXPECT_EQ(text_of(scaling, true), "1 \n" + vectors);
  EXPECT_EQ(text_of(scaling, false), "1 " + vectors);
  EXPECT_EQ(text_of(Tscaling(), true), "0 \n");
}

TEST(Scaling, KeepsTheFactorsOfWideRangesInAFile) {
  // The factor is 1 / range and the shift -1, so 2 * range has to land on 1. With a fixed 15
  // decimals, 1 / 3e10 would keep about five digits and 1 / 3e150 would become 0.
  for (const double range : {3.0, 3e10, 3e150}) {
    const Tdataset data = dataset_of({{range}, {2.0 * range}});
    const Tscaling scaling = Tscaling::onto_unit_cube(data);
    Tscaling restored;
    read_text(text_of(scaling, true), [&](FILE* fp) { restored.read_from_file(fp, true); });
    EXPECT_NEAR(restored.apply(data)[1].coord(0), 1.0, 1e-12) << range;
    EXPECT_TRUE(restored.is_same_as(scaling)) << range;
  }
}

// Files of earlier versions rounded the scaling to 15 decimals. Such a scaling stands for the one that it was made
// from, and for no other.
TEST(Scaling, IsTheSameAsItsRoundingToFifteenDecimalsAndNothingElse) {
  const Tscaling scaling = Tscaling::onto_unit_cube(dataset_of({{0.1, 3}, {0.7, 10.3}}));
  std::istringstream exact(text_of(scaling, true));
  std::vector<double> values;
  std::string word;
  while (exact >> word)
    if (word.find('.') != std::string::npos) values.push_back(std::stod(word));
  // The flag and the two vector sizes have no decimal point, so what remains is two factors
  // followed by two shifts.
  ASSERT_EQ(values.size(), 4);

  // With 15 decimals, or with the shortest digits of the very value.
  const auto scaling_of = [](const std::vector<double>& four, bool rounded) {
    const auto text = [&](double value) {
      if (rounded) return formatted("%3.15f ", value);
      std::array<char, 32> digits;
      return std::string(digits.data(), std::to_chars(digits.begin(), digits.end(), value).ptr) + " ";
    };
    const std::string factors = "2\n" + text(four[0]) + text(four[1]) + "\n";
    const std::string shifts = "2\n" + text(four[2]) + text(four[3]) + "\n";
    Tscaling read;
    read_text("1 \n" + factors + shifts, [&](FILE* fp) { read.read_from_file(fp, true); });
    return read;
  };
  const Tscaling rounded = scaling_of(values, true);
  EXPECT_TRUE(rounded.is_same_as(scaling));
  EXPECT_FALSE(scaling.is_same_as(rounded));
  EXPECT_FALSE(rounded.is_same_as(Tscaling::onto_unit_cube(dataset_of({{0.1, 3}, {0.7, 10.4}}))));
  // By one step away from its rounding, which an earlier file would have held.
  for (unsigned k = 0; k < values.size(); k++) {
    std::vector<double> moved = values;
    const double rounding = std::stod(formatted("%.15f", values[k]));
    // The step leads away from the rounded value, because a step towards it could land on the
    // rounding itself, which is_same_as accepts. The targets -10 and 10 lie beyond the four values
    // and merely give the direction.
    moved[k] = std::nextafter(values[k], rounding > values[k] ? -10.0 : 10.0);
    EXPECT_FALSE(scaling_of(moved, false).is_same_as(scaling)) << k;
  }
}

// Test samples meet the samples of a full solution file, which were scaled before it was written.
TEST(Scaling, MapsSamplesToTheVerySameValuesAfterATripThroughAFile) {
  const Tdataset data = dataset_of({{0.1, 3}, {0.7, 10}, {0.45, 7.3}});
  const Tscaling scaling = Tscaling::onto_unit_cube(data);
  for (const bool flag_ends_line : {true, false}) {
    Tscaling restored;
    read_text(text_of(scaling, flag_ends_line), [&](FILE* fp) { restored.read_from_file(fp, flag_ends_line); });
    for (unsigned i = 0; i < data.size(); i++)
      EXPECT_EQ(point_of(restored.apply(data)[i], 2), point_of(scaling.apply(data)[i], 2)) << i;
  }
}

TEST(Scaling, MapsSparseSamplesOfAnyDimensionLikeDenseOnes) {
  // Factors are 0.5, 0.5, 0.125 and shifts 0.5, 0, 0.5. A zero coordinate must still receive its
  // shift, so the third one becomes 0.5, while the fourth, which the scaling does not know, keeps
  // its 7.
  const Tscaling scaling = Tscaling::onto_unit_cube(dataset_of({{-1, 0, -4}, {1, 2, 4}}));
  const Tdataset images = scaling.apply(sparse_copy_of(dataset_of({{0, 1, 0, 0}, {1, 0, 0, 7}})));
  EXPECT_EQ(point_of(images[0], 4), (Tpoint{0.5, 0.5, 0.5, 0}));
  EXPECT_EQ(point_of(images[1], 4), (Tpoint{1, 0, 0.5, 7}));
}

TEST(TrainingData, ReplacesTheScalingOfSamplesThatCameScaled) {
  const Tscaling first = Tscaling::onto_unit_cube(dataset_of({{2}, {6}}));
  const Tscaling second = Tscaling::onto_unit_cube(dataset_of({{0}, {8}}));
  // The samples 0 and 1 stand for the raw values 2 and 6, since first maps x to (x - 2) / 4. A new
  // scaling applies to the raw values: second divides by 8 and gives 6 / 8 = 0.75, and the empty
  // scaling gives 6 back.
  const Ttraining_data data(dataset_of({{0}, {1}}), first);

  EXPECT_EQ(data.scaled_by(first).samples()[1].coord(0), 1.0);
  EXPECT_EQ(data.scaled_by(second).samples()[1].coord(0), 0.75);
  EXPECT_EQ(data.scaled_by(second).scaled_by(Tscaling()).samples()[1].coord(0), 6.0);
  EXPECT_TRUE(data.scaled_by(second).scaled_onto_unit_cube().is_same_as(data));
}

TEST(TrainingData, RefusesValuesWithoutFiniteDistances) {
  // The square of 1e200 overflows a double, so raw samples are refused, whereas the same samples
  // mapped onto the unit cube become 0 and 1.
  const Ttraining_data huge(dataset_of({{0}, {1e200}}));
  EXPECT_TRUE(contains(error_of([&] { huge.scaled_by(Tscaling()); }), "sample 1 is too large"));
  EXPECT_EQ(error_of([&] { huge.scaled_onto_unit_cube(); }), no_error);

  for (const Tdataset& samples :
       {dataset_of({{0}, {1}, {NAN}}), dataset_of({{0}, {1}, {-INFINITY}}), dataset_of({{0}, {1}, {2}}, {0, 0, NAN})}) {
    const Ttraining_data data(samples);
    EXPECT_TRUE(contains(error_of([&] { data.scaled_by(Tscaling()); }), "sample 2 has"));
    EXPECT_TRUE(contains(error_of([&] { data.scaled_onto_unit_cube(); }), "sample 2 has"));
  }
}

}  // namespace nimbar::test
