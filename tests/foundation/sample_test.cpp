/*
 * Checks Tsample in its dense and its sparse storage: construction, conversion, equality,
 * arithmetic, changes of single coordinates and blocking. The helpers dense and sparse build
 * samples with label 1, and expect_stores compares the stored entries, the dimension and the
 * cached norm with expected ones. The two storages agree in dot products but differ in the
 * dimension and the entries that other operations leave.
 */
#include "foundation/data/sample.h"

#include <map>

#include "support/datasets.h"
#include "support/output.h"

namespace nimbar::test {

namespace {

using Tentries = std::map<unsigned, double>;

Tsample dense(const Tpoint& point) { return {point, 1.0}; }
Tsample sparse(const Tpoint& point) { return {dense(point), LSV}; }

// An entry that is stored with the value 0 counts as stored, so {{1, 0}} and {} are different
// expectations. The norm is recomputed from the expected entries, which shows whether an operation
// has kept it up to date. Exact comparison works because the values used are small and have short
// binary forms.
void expect_stores(const Tsample& sample, unsigned dim, const Tentries& expected) {
  Tentries stored;
  sample.for_each_stored([&](unsigned i, double value) { stored[i] = value; });
  double squared_norm = 0.0;
  for (const auto& [i, value] : expected) squared_norm += value * value;

  EXPECT_EQ(stored, expected);
  EXPECT_EQ(sample.dim(), dim);
  EXPECT_EQ(sample.squared_norm(), squared_norm);
}

}  // namespace

TEST(Sample, TheFileTypeDecidesStorageAndLabelling) {
  EXPECT_EQ(Tsample(UCI, 3), Tsample(Tpoint{0, 0, 0}, 0.0));
  EXPECT_EQ(Tsample(LSV, 7), Tsample());
  EXPECT_TRUE(Tsample(NLA, 3).is_dense());
  EXPECT_FALSE(Tsample(NLA, 3).labeled);
  EXPECT_EQ(Tsample(CSV, 9).dim_aligned(), 16u);
  EXPECT_TRUE(contains(error_of([] { Tsample(CSV, 1u << 30); }), "largest number of type unsigned"));
}

TEST(Sample, ConvertsBetweenDenseAndSparse) {
  Tsample original = dense({0, 2.5, 0, -1, 0});
  original.number = 7;
  original.weight = 3.0;
  const Tsample converted(original, LSV);
  expect_stores(converted, 5, {{1, 2.5}, {3, -1}});
  // The same label and coordinates in another storage do not compare equal; only the way back to
  // dense restores equality.
  EXPECT_NE(converted, original);

  const Tsample restored(converted, WSV);
  EXPECT_EQ(restored, original);
  EXPECT_EQ(restored.number, 7u);
  EXPECT_EQ(restored.weight, 3.0);
  EXPECT_FALSE(Tsample(converted, NLA).labeled);
}

TEST(Sample, EqualityLooksAtLabelAndCoordinatesOnly) {
  Tsample other = dense({1, 2});
  other.number = 5;
  other.weight = 2.0;
  EXPECT_EQ(dense({1, 2}), other);
  EXPECT_NE(dense({1, 3}), other);
  EXPECT_NE(Tsample(Tpoint{1, 2}, -1.0), other);
  EXPECT_NE(sparse({1, 0}), sparse({0, 1}));
}

TEST(Sample, DotProductsAgreeForEveryStorageAndDimension) {
  const Tpoint longer = {1, 0, 3, 0, 5, 0, 0, 0, 0, 7};
  const Tpoint shorter = {2, 4, 0, 0, -1};
  for (const Tsample& x : {dense(longer), sparse(longer)}) {
    EXPECT_EQ(x * x, 84.0);
    EXPECT_EQ(x * Tsample(CSV, 0), 0.0);
    for (const Tsample& y : {dense(shorter), sparse(shorter)}) {
      // The products over the common indices are 1 * 2 + 3 * 0 + 5 * (-1) = -3; the 7 at index 9
      // has no partner in the shorter sample.
      EXPECT_EQ(x * y, -3.0);
      EXPECT_EQ(y * x, -3.0);
    }
  }
}

TEST(Sample, DenseArithmeticKeepsTheDimension) {
  const Tsample x = dense({1, 2, 3});
  expect_stores(-2.0 * x, 3, {{0, -2}, {1, -4}, {2, -6}});
  // A vector that is too short counts as continued by zeros, in products and in sums, and its
  // surplus entries are ignored in a dense sum.
  expect_stores(Tpoint{2, 3} * x, 3, {{0, 2}, {1, 6}, {2, 0}});
  expect_stores(Tpoint{-1, 1} + x, 3, {{0, 0}, {1, 3}, {2, 3}});
  expect_stores(Tpoint{1, 1, 1, 1} + x, 3, {{0, 2}, {1, 3}, {2, 4}});
  // Dense projection moves the chosen coordinates together and drops index 9, which does not
  // exist, so the dimension becomes 2.
  expect_stores(x.project({0, 2, 9}), 2, {{0, 1}, {1, 3}});
}

TEST(Sample, SparseArithmeticTouchesOnlyTheEntries) {
  const Tsample x = sparse({0, 5, 0, 7, 0});
  expect_stores(2.0 * x, 5, {{1, 10}, {3, 14}});
  expect_stores(0.0 * x, 0, {});
  // The product at index 1 is 0 but stays stored. Index 3 lies beyond the vector and goes, so the
  // dimension shrinks to 2.
  expect_stores(Tpoint{1, 0, 1} * x, 2, {{1, 0}});
  // The sum reaches stored entries alone: 5 - 5 = 0 is removed, 7 stays, and the ones at the
  // indices 0 and 2 are not added.
  expect_stores(Tpoint{1, -5, 1} + x, 4, {{3, 7}});
  // Unlike the dense projection, this one keeps the old indices.
  expect_stores(x.project({3, 4}), 4, {{3, 7}});
}

TEST(Sample, ChangingACoordinateKeepsTheNorm) {
  Tsample x = dense({1, 1});
  x.change_coord(1, 4.0);
  EXPECT_EQ(error_of([&] { x.change_coord(2, 1.0); }), "Trying to change coordinate 2 of a csv sample of dimension 2");
  expect_stores(x, 2, {{0, 1}, {1, 4}});

  Tsample y = sparse({0, 1});
  // The three changes append behind the last entry, which raises the dimension to 6, insert before
  // the first one and replace an existing value.
  y.change_coord(5, 2.0);
  y.change_coord(0, 3.0);
  y.change_coord(1, 4.0);
  expect_stores(y, 6, {{0, 3}, {1, 4}, {5, 2}});
  EXPECT_EQ(y.coord(1), 4.0);
  EXPECT_EQ(y.coord(2), 0.0);
}

TEST(Sample, ABlockedSampleCannotBeOverwrittenButItsCopyCan) {
  Tsample x = dense({1, 2});
  x.number = 3;
  x.block();
  const std::string refusal = "Trying to destroy blocked sample with number 3.";
  EXPECT_EQ(error_of([&] { x = dense({5}); }), refusal);
  EXPECT_EQ(error_of([&] { x.destroy(); }), refusal);
  EXPECT_EQ(x, dense({1, 2}));

  // The block is not copied along, so the copy may take a new value, even one of the other
  // storage.
  Tsample copy = x;
  copy = sparse({0, 5});
  expect_stores(copy, 2, {{1, 5}});
}

}  // namespace nimbar::test
