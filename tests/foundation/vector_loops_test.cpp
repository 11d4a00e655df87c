/*
 * Checks the numeric loops of every form against plain scalar code or the standard library. Each
 * test reaches the form under test through loops() and gives it rows whose length is a multiple of
 * 8. Tolerances differ on purpose: exact equality where the bits must agree, a few units in the
 * last place or a small absolute bound elsewhere.
 */
#include "foundation/simd/vector_loops.h"

#include <cfloat>
#include <cmath>
#include <numeric>

#include "support/datasets.h"
#include "support/instruction_sets.h"

namespace nimbar::test {

class VectorLoops : public Tform_test<Tvector_loops> {
 protected:
  Tpoint exponentials(Tpoint x) const {
    // With factor 1, no root and no labels a kernel row is just exp(x). Input and output are the
    // same array, so the loop must also work in place.
    loops().kernel_row({1.0, false}, x.data(), {}, x.size(), x.data());
    return x;
  }
};
INSTANTIATE_TEST_SUITE_P(Forms, VectorLoops, every_form, name_of_form);

TEST_P(VectorLoops, ExponentialIsWithinTwoUlp) {
  for (const auto& [low, high] : {std::pair{-708.39, 709.78}, {-30.0, 0.0}, {-1e-6, 1e-6}, {709.0, 709.78}}) {
    Tpoint x = uniform_points(1, 40000, 1)[0];
    for (double& value : x) value = low + (high - low) * value;
    const Tpoint y = exponentials(x);
    for (unsigned k = 0; k < x.size(); k++) {
      const double expected = std::exp(x[k]);
      // The unit is the gap just below the expected value; near 1 it is about 1.1e-16, so the
      // error may reach 2.2e-16.
      ASSERT_LE(std::abs(y[k] - expected), 2 * (expected - std::nextafter(expected, 0.0))) << x[k];
    }
  }
}

TEST_P(VectorLoops, ExponentialAtTheEndsOfItsRange) {
  const double edge = std::log(DBL_MIN);
  // One step below log(DBL_MIN) the result is 0 and not a subnormal number, while the edge itself
  // still gives a normal one.
  const Tpoint y = exponentials({0.0, -0.0, std::nextafter(edge, -800.0), -INFINITY, 709.79, INFINITY, NAN, edge});
  EXPECT_EQ(Tpoint(y.begin(), y.begin() + 6), (Tpoint{1, 1, 0, 0, INFINITY, INFINITY}));
  EXPECT_TRUE(std::isnan(y[6]));
  EXPECT_DOUBLE_EQ(y[7], std::exp(edge));
}

TEST_P(VectorLoops, KernelRowsTakeRootsAndFoldLabels) {
  const Tpoint distances = {0, 1, 4, 9, 16, 25, 36, 49}, labels = {1, -1, 1, 1, -1, -1, 1, -1};
  Tpoint values(8);
  loops().kernel_row({-0.5, true}, distances.data(), {-1.0, labels.data()}, 8, values.data());
  // The root of distance k * k is k, and the labels multiply: for k = 2 this is -1 * 1 * exp(-1).
  for (unsigned k = 0; k < 8; k++) EXPECT_DOUBLE_EQ(values[k], -labels[k] * std::exp(-0.5 * k));
}

TEST_P(VectorLoops, DistancesInBlocksHaveTheBitsOfSingleDistances) {
  constexpr unsigned size = 88, dim = 5;
  const std::vector<Tpoint> points = uniform_points(size, dim, 2);
  Tpoint blocks(size * dim), distances(size);
  // Eight points share a block that is stored coordinate by coordinate: point 11, coordinate 2
  // lands at 40 + 16 + 3 = 59.
  for (unsigned k = 0; k < size; k++)
    for (unsigned c = 0; c < dim; c++) blocks[k / 8 * 8 * dim + c * 8 + k % 8] = points[k][c];

  const Tpoint& x = points[3];
  loops().squared_distances(x.data(), dim, blocks.data(), size, distances.data());
  for (unsigned k = 0; k < size; k++) {
    double expected = 0.0;
    for (unsigned c = 0; c < dim; c++) expected += std::pow(x[c] - points[k][c], 2);
    EXPECT_DOUBLE_EQ(distances[k], expected);
    EXPECT_EQ(distances[k], loops().squared_distance(points[k].data(), x.data(), dim));
  }
}

TEST_P(VectorLoops, TransposeMirrorsATileAndNothingElse) {
  constexpr unsigned side = 24;
  Tpoint matrix(side * side);
  std::iota(matrix.begin(), matrix.end(), 0.0);
  // Copies rows 16 to 23, columns 0 to 15, into the upper right: the 413 at row 17, column 5
  // appears at row 5, column 17.
  loops().transpose(&matrix[16 * side], 8, 16, side, &matrix[16]);
  for (unsigned i = 0; i < side; i++)
    for (unsigned j = 0; j < side; j++)
      EXPECT_EQ(matrix[i * side + j], i < 16 && j >= 16 ? j * side + i : i * side + j);
}

TEST_P(VectorLoops, SumsOfRowsAndDotProducts) {
  constexpr unsigned length = 72;
  const std::vector<Tpoint> rows = uniform_points(7, length, 3);
  std::vector<Tscaled_row> scaled;
  // Starting from ones shows that add_scaled adds to the sum and does not overwrite it.
  Tpoint sum(length, 1.0), expected = sum;
  for (const Tpoint& row : rows) {
    scaled.push_back({row.data(), row[0]});
    for (unsigned k = 0; k < length; k++) expected[k] += row[0] * row[k];
  }
  loops().add_scaled(scaled.data(), scaled.size(), length, sum.data());
  for (unsigned k = 0; k < length; k++) EXPECT_NEAR(sum[k], expected[k], 1e-14);
  EXPECT_NEAR(loops().dot(rows[0].data(), rows[1].data(), length),
              std::inner_product(rows[0].begin(), rows[0].end(), rows[1].begin(), 0.0), 1e-13);
}

}  // namespace nimbar::test
