/*
 * Compares kernel matrices with a formula written out by hand, and demands identical bits from the
 * memory models and team sizes it tries. Tkernel_in_team holds a kernel together with the threads
 * that work on it, and its calls must come in the order construct, load, assign, read. matrix_of()
 * drives a kernel through that order twice, so that leftovers of an earlier fold or width would
 * show, and returns the matrix it read. The remaining tests look at extreme widths, nearest
 * neighbours, cache statistics, display output, and requests that must be refused.
 */
#include "kernel/matrix/kernel.h"

#include <cmath>
#include <numeric>

#include "support/datasets.h"
#include "support/display_level.h"
#include "support/output.h"
#include "support/team.h"

namespace nimbar::test {

namespace {

using Tmatrix = std::vector<Tpoint>;

// The width under which matrix_of() reads its values; formula() uses the same constant, so the two
// stay in step.
constexpr double width = 0.7;

// With many zeros, so that a sparse copy differs in what it stores, and with a duplicate.
Tdataset samples_of(unsigned size, unsigned seed) {
  std::vector<Tpoint> points = uniform_points(size, 5, seed);
  std::vector<double> labels;
  for (Tpoint& point : points) {
    labels.push_back(point[0] < 0.5 ? -1.0 : 1.0);
    for (double& coordinate : point) coordinate = coordinate < 0.3 ? 0.0 : coordinate;
  }
  // The labels were taken before this copy, so the duplicate keeps the label of its former
  // coordinates. The entry for such a pair is the product of two labels, which may be -1 instead
  // of 1.
  points.back() = points.front();
  return dataset_of(points, labels);
}

// The row and column numbers are the sizes to reserve, not those of the data loaded later.
// Neighbours are requested only when rows and columns are the same data set.
Tkernel_control control_for(unsigned rows, unsigned columns, bool same_data_sets, unsigned pre_kernel_model = BLOCK,
                            unsigned kernel_model = BLOCK, unsigned kernel_type = GAUSS_RBF) {
  Tkernel_control control;
  control.kernel_type = kernel_type;
  control.memory_model_pre_kernel = pre_kernel_model;
  control.memory_model_kernel = kernel_model;
  control.same_data_sets = same_data_sets;
  control.max_row_set_size = rows;
  control.max_col_set_size = columns;
  control.NNs = same_data_sets ? 3 : 0;
  if (kernel_type == HIERARCHICAL_GAUSS) {
    control.hierarchical_weights = {0.3, 0.9};
    control.hierarchical_coordinates = {{0, 3}, {1, 2, 4}};
    control.hierarchical_coordinate_weights = {{2.0, 0.5}, {1.0, 3.0, 0.25}};
  }
  return control;
}

// Computes the expected entry without using the kernel. The hierarchical branch repeats the
// numbers of control_for() with the coordinate weights squared, such as 3.0 as 9 and 0.25 as 1/16,
// so both places must change together. For equal samples it gives 1.2 - 0.3 - 0.9, a distance of 0
// up to rounding. With d = 1.96, the Poisson kernel returns exp(-1.4 / 0.7) = exp(-2) and the
// others exp(-1.96 / 0.49) = exp(-4). Labels enter only when both sides are the same data set.
double formula(const Tkernel_control& control, const Tsample& x, const Tsample& y) {
  const auto square = [&](unsigned c) { return std::pow(x.coord(c) - y.coord(c), 2); };
  double d = 0.0;
  if (control.kernel_type == HIERARCHICAL_GAUSS)
    d = 1.2 - 0.3 * std::exp(-4 * square(0) - square(3) / 4) -
        0.9 * std::exp(-square(1) - 9 * square(2) - square(4) / 16);
  else
    for (unsigned c = 0; c < 5; c++) d += square(c);
  const double value = std::exp(control.kernel_type == POISSON ? -std::sqrt(d) / width : -d / (width * width));
  return control.same_data_sets ? x.label * y.label * value : value;
}

// Reserves the kernel on the calling thread, then lets the whole team enter load and assign
// together. Reading entries is left to the tests, which use the kernel member directly.
struct Tkernel_in_team {
  explicit Tkernel_in_team(const Tkernel_control& control, unsigned threads = 1) : team(up_to(threads)) {
    kernel.reserve(up_to(threads), control);
  }
  void load(const Tdataset& rows, const Tdataset& columns) {
    team.run([&] { kernel.load(rows, columns, seconds, seconds); });
  }
  void assign(double gamma) {
    team.run([&] { kernel.assign(gamma, seconds, seconds, seconds); });
  }

  // Declared ahead of the kernel, so the team is built first and destroyed last.
  Tteam team;
  Tkernel kernel;
  double seconds = 0.0;
};

// The matrix after a larger fold and another width have been through the kernel. All ways to read it must agree.
Tmatrix matrix_of(const Tkernel_control& control, unsigned threads, const Tdataset& rows, const Tdataset& columns) {
  Tkernel_in_team run(control, threads);
  Tkernel& kernel = run.kernel;
  const Tdataset larger = samples_of(control.max_row_set_size, 9);
  run.load(larger, control.same_data_sets ? larger : samples_of(control.max_col_set_size, 8));
  run.assign(3.0);
  run.load(rows, columns);
  run.assign(2.0);
  // With an EMPTY kernel model, row(i) needs a full pre-kernel matrix to build on; without one it
  // is refused, and only single entries can be read.
  const bool has_whole_rows = control.memory_model_kernel != EMPTY || control.is_full_matrix_pre_model();
  // Touches a row at width 2.0, so that a cache holds values which the next assign must discard.
  if (has_whole_rows) kernel.row(0);
  run.assign(width);

  // Starts at zero and is as wide as the reserved, padded rows. Cells past the last column stay 0,
  // so the comparison below also requires that the larger fold left nothing in the tail of a row.
  Tmatrix matrix(rows.size(), Tpoint(padded_length(control.max_col_set_size)));
  for (unsigned i = 0; i < rows.size(); i++) {
    for (unsigned j = 0; j < columns.size(); j++) {
      matrix[i][j] = kernel.entry(i, j);
      EXPECT_EQ(kernel.compute_entry(i, j), matrix[i][j]);
    }
    if (!has_whole_rows) continue;
    const double* row = kernel.row(i);
    // Requests another row before the first is compared, because a row pointer has to survive one
    // further request. The last row wraps around to row 0.
    kernel.row((i + 1) % rows.size());
    EXPECT_EQ(Tpoint(row, row + matrix[i].size()), matrix[i]);
  }

  Tpoint added(matrix[0].size());
  // The factors add up to 3 - 3 + 2 = 2, which shows that repeated rows accumulate. The data needs
  // at least six rows for index 5 to exist.
  const Trow_multiple twice_row_5[] = {{5, 3.0}, {5, -3.0}, {5, 2.0}};
  run.team.run([&] {
    // Each thread adds into its own chunk of the shared vector, which begins at zero.
    const Tthread_chunk chunk = kernel.get_thread_chunk(columns.size(), 8);
    if (!kernel.is_cached()) kernel.sum_rows(twice_row_5, chunk, added.data());
  });
  if (!kernel.is_cached()) {
    for (unsigned j = 0; j < added.size(); j++) EXPECT_NEAR(added[j], 2 * matrix[5][j], 1e-15);
  }
  return matrix;
}

// Fixes one matrix, BLOCK for both models on a single thread, checks it against the formula within
// 1e-14, and then requires the other runs to equal it exactly. Any model or team that summed in a
// different order could differ in the last bits and fail.
void expect_formula_and_same_bits_under_all_models(unsigned type, const Tdataset& rows, const Tdataset& columns) {
  // Compares addresses, not contents: a caller has to pass the same object twice to get labels and
  // neighbours.
  const bool same = &rows == &columns;
  const auto control = [&](unsigned pre_kernel_model, unsigned kernel_model) {
    // The 30 spare rows and columns leave room for the larger fold that matrix_of() loads first.
    return control_for(rows.size() + 30, columns.size() + 30, same, pre_kernel_model, kernel_model, type);
  };
  const Tmatrix stored = matrix_of(control(BLOCK, BLOCK), 1, rows, columns);
  for (unsigned i = 0; i < rows.size(); i++) {
    for (unsigned j = 0; j < columns.size(); j++)
      ASSERT_NEAR(stored[i][j], formula(control(BLOCK, BLOCK), rows[i], columns[j]), 1e-14) << i << ", " << j;
    if (same) {
      ASSERT_EQ(stored[i][i], 1.0);
    }
  }

  for (const auto& [pre_kernel_model, kernel_model] : {std::pair{BLOCK, BLOCK},
                                                       {LINE_BY_LINE, LINE_BY_LINE},
                                                       {EMPTY, BLOCK},
                                                       {CACHE, CACHE},
                                                       {EMPTY, CACHE},
                                                       {BLOCK, EMPTY},
                                                       {EMPTY, EMPTY},
                                                       {CACHE, EMPTY}}) {
    for (const unsigned threads : {1, 3})
      ASSERT_EQ(matrix_of(control(pre_kernel_model, kernel_model), threads, rows, columns), stored)
          << "models " << pre_kernel_model << ", " << kernel_model << " with " << threads << " threads";
  }
}

}  // namespace

// The parameter is the kernel type.
class KernelValues : public testing::TestWithParam<unsigned> {};
INSTANTIATE_TEST_SUITE_P(Types, KernelValues, testing::Values(GAUSS_RBF, POISSON, HIERARCHICAL_GAUSS));

TEST_P(KernelValues, FollowTheFormulaWithTheSameBitsUnderEveryModelAndTeam) {
  const Tdataset dense = samples_of(75, 1), other = samples_of(21, 2), sparse = sparse_copy_of(dense);
  expect_formula_and_same_bits_under_all_models(GetParam(), dense, dense);
  expect_formula_and_same_bits_under_all_models(GetParam(), dense, other);
  expect_formula_and_same_bits_under_all_models(GetParam(), sparse, sparse);
  expect_formula_and_same_bits_under_all_models(GetParam(), sparse, other);
}

TEST(Kernel, ExtremeWidthsAndDistancesGiveNoNaN) {
  // The distance 1e200 squares to infinity. As doubles, the width 1e-200 squares to 0 and 1e200 to
  // infinity, so a plain quotient would meet 0/0 for the duplicates or infinity over infinity for
  // the far sample, and both are NaN.
  const Tdataset data = dataset_of({{0.0}, {0.0}, {1e200}}, {1, 1, 1});
  Tkernel_in_team run(control_for(3, 3, true));
  run.load(data, data);
  for (const double gamma : {1e-200, 1e200}) {
    run.assign(gamma);
    EXPECT_EQ(Tpoint(run.kernel.row(0), run.kernel.row(0) + 3), (Tpoint{1, 1, 0}));
  }
}

TEST(Kernel, NeighboursAreTheNearestOthersAndOutlastTheWidth) {
  const Tdataset data = dataset_of({{9.0}, {0.0}, {1.0}, {0.5}, {-1.0}}, {1, 1, 1, -1, 1});
  for (const unsigned model : {BLOCK, CACHE, EMPTY}) {
    Tkernel_in_team run(control_for(5, 5, true, BLOCK, model));
    run.load(data, data);
    for (const double gamma : {5.0, 1e-3}) {  // at the second width all neighbours would tie at 0
      run.assign(gamma);
      const std::span<const unsigned> neighbours = run.kernel.get_kNNs(1);
      // Seen from the sample at 0.0, number 3 is 0.5 away, while 2 and 4 tie at 1.0 and appear by
      // rising index. Number 3 comes first despite its opposite label, so the sign of an entry
      // plays no part, and the sample itself is left out.
      EXPECT_EQ(std::vector(neighbours.begin(), neighbours.end()), (std::vector{3u, 2u, 4u})) << model;
    }
  }

  Tkernel_in_team run(control_for(5, 5, true), 3);
  const Tdataset two = data.subset({0, 1});
  for (const Tdataset* fold : {&data, &two}) {
    run.load(*fold, *fold);
    run.assign(5.0);
  }
  // In a fold of two samples only one other exists, so the list is shorter than the three
  // neighbours asked for and keeps none from the larger fold.
  EXPECT_EQ(run.kernel.get_kNN_list()[1], std::vector{0u});
}

TEST(Kernel, ASmallCacheEvictsRowsAndCountsPerWidth) {
  const Tdataset data = samples_of(20, 3);
  Tkernel_control control = control_for(50000, 50000, true, CACHE, BLOCK);
  control.kernel_cache_size = control.pre_kernel_cache_size = 1;  // two rows
  control.NNs = 0;
  Tkernel_in_team run(control);
  run.load(data, data);

  const auto rates_after = [&](std::initializer_list<unsigned> requests) {
    run.assign(width);
    for (const unsigned i : requests) EXPECT_EQ(run.kernel.row(i)[3], run.kernel.compute_entry(i, 3));
    std::pair<double, double> rates;
    run.kernel.get_cache_stats(rates.first, rates.second);
    return rates;
  };
  // The kernel has evicted row 6 for row 7; the pre-kernel, which did not see row 5 asked for again, has not.
  EXPECT_EQ(rates_after({5, 6, 5, 7, 6}), std::pair(1.0 / 4, 1.0 / 5));
  // The first rate runs on across widths, where one hit in four requests becomes two in five; the
  // second starts again at each width and sees one request without a hit.
  EXPECT_EQ(rates_after({6}), std::pair(2.0 / 5, 0.0));
}

TEST(Kernel, ReportsItsMatricesAsTheyComeAndGo) {
  const Tdisplay_level level(4);
  // The temporary is built and destroyed inside the lambda, so both messages land in the captured
  // output. The 21 columns are padded to 24.
  EXPECT_EQ(output_of([] { Tkernel_in_team{control_for(5, 21, false, EMPTY, LINE_BY_LINE)}; }),
            "\nDeallocating matrix with 0 rows."
            "\nRectengular matrix of size 5 x 21 (aligned 5 x 24) built."
            "\nDeallocating matrix with 5 rows.");
}

TEST(Kernel, RefusesWhatItCannotHold) {
  const auto reserve_cache = [](unsigned size) {
    Tkernel_control control = control_for(size, size, true, EMPTY, CACHE);
    control.kernel_cache_size = 1;
    return error_of([&] { Tkernel_in_team{control}; });
  };
  // A row of 100000 doubles takes 800000 bytes and fits once, which is too few for a training
  // kernel. One of 200000 takes 1600000 bytes and does not fit at all.
  EXPECT_TRUE(contains(reserve_cache(100000), "cannot hold the two rows"));
  EXPECT_TRUE(contains(reserve_cache(200000), "should be EMPTY since:\nrow_size = 0"));
  EXPECT_TRUE(contains(error_of([] { Tkernel_in_team{control_for(400000000, 400000000, true)}; }), "Unsufficient"));

  // Nine samples exceed the eight reserved, and the error has to travel from the team of three
  // threads to the caller.
  const Tdataset data = samples_of(9, 4);
  EXPECT_TRUE(
      contains(error_of([&] { Tkernel_in_team(control_for(8, 8, true), 3).load(data, data); }), "reserved for"));
}

// A solver asks for two rows of its training kernel at once, but for rows of a validation kernel and of a pre-kernel
// one at a time.
TEST(Kernel, AcceptsACacheOfOneRowWhereNoSolverNeedsTwo) {
  struct Tcase {
    bool same_data_sets;
    unsigned pre_kernel_model, kernel_model;
  };
  for (const Tcase& c : {Tcase{false, EMPTY, CACHE}, Tcase{false, CACHE, CACHE}, Tcase{true, CACHE, EMPTY}}) {
    Tkernel_control control = control_for(100000, 100000, c.same_data_sets, c.pre_kernel_model, c.kernel_model);
    control.kernel_cache_size = control.pre_kernel_cache_size = 1;
    EXPECT_EQ(error_of([&] { Tkernel_in_team{control}; }), no_error) << c.same_data_sets << c.pre_kernel_model;
  }
}

TEST(Kernel, RefusesAccessOutOfOrderOrRange) {
  const Tdataset data = samples_of(9, 4);
  Tkernel_in_team run(control_for(9, 9, true, EMPTY, EMPTY));
  run.load(data, data);
  // Loading alone gives no readable entries, since a width must be assigned first.
  EXPECT_TRUE(contains(error_of([&] { run.kernel.entry(0, 1); }), "without having assigned values"));
  run.assign(width);
  EXPECT_TRUE(contains(error_of([&] { run.kernel.row(9); }), "row 9 of a kernel matrix that only has 9 rows"));
  EXPECT_EQ(error_of([&] { run.kernel.row(0); }), "Undefined kernel mode!");
  // Index 4 is the column itself, not an offset from the start 3 of the requested range. The
  // absolute value removes the label signs that entry() includes.
  EXPECT_EQ(run.kernel.row(2, 3, 9)[4], std::abs(run.kernel.entry(2, 4)));
}

}  // namespace nimbar::test
