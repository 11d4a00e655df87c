/*
 * Checks the table of training records and solutions over gammas, weights and lambdas: storing it,
 * cutting it down, averaging it and picking its best point. Several tests fill the grid with
 * numbers that spell out the position of each point, so an entry that ends up in the wrong place
 * is recognised by its value. The tests of the selection set a few errors by hand and leave other
 * points unvisited.
 */
#include "cross_validation/grid.h"

#include <gtest/gtest.h>

#include "support/records.h"

namespace nimbar::test {
namespace {

Tgrid_control shape(unsigned gammas, unsigned weights, unsigned lambdas) {
  return {
      .gamma_steps = gammas, .weight_steps = weights, .max_weight = 0.9, .min_weight = 0.1, .lambda_steps = lambdas};
}

// The point (g, w, l) has the number gwl as its validation error, its training time and the offset of its solution.
Tgrid numbered_grid(unsigned gammas, unsigned weights, unsigned lambdas) {
  Tgrid grid;
  grid.resize(shape(gammas, weights, lambdas));
  for (unsigned i = 0; i < grid.size(); i++) {
    // With 2 weights and 3 lambdas, i = 8 gives gamma 8 / 3 / 2 = 1, weight 8 / 3 % 2 = 0 and
    // lambda 8 % 3 = 2, hence the number 102.
    const Tgrid_point p{i / lambdas / weights, i / lambdas % weights, i % lambdas};
    grid.record(p).val_error = grid.record(p).train_time = 100 * p.gamma + 10 * p.weight + p.lambda;
    grid.solution(p).offset = grid.record(p).val_error;
  }
  return grid;
}

TEST(Grid, IsWrittenWithTheLambdasInnermostAndReadBack) {
  Tgrid grid = numbered_grid(2, 2, 3);
  grid.holds_trained_solutions = true;
  std::string expected_log;
  for (const auto& plane : grid.train_val_infos)
    for (const auto& row : plane)
      for (const auto& record : row) expected_log += record_of(record);
  const std::string solutions = written_by([&](FILE* fp) { grid.write_to_file(nullptr, fp); });
  EXPECT_EQ(written_by([&](FILE* fp) { grid.write_to_file(fp, nullptr); }), expected_log);

  read_text(expected_log,
            [&](FILE* log) { read_text(solutions, [&](FILE* fp) { grid.read_from_file(log, fp, shape(2, 2, 3)); }); });
  EXPECT_EQ(written_by([&](FILE* fp) { grid.write_to_file(fp, nullptr); }), expected_log);
  EXPECT_EQ(grid.solution({1, 0, 2}).offset, 102);
  EXPECT_FALSE(grid.has_usable_solution({1, 0, 2}));

  // The product of these sizes exceeds 64 bits, so the shape has to be refused and not used to
  // allocate a grid.
  const Tgrid_control huge = shape(4000000000, 4000000000, 4000000000);
  EXPECT_TRUE(is_corrupted(expected_log, [&](FILE* log) { grid.read_from_file(log, nullptr, huge); }));
}

// Each line names its grid point, so that neither lines in another order nor those of a grid of another shape pass
// for the log of a grid.
TEST(Grid, ReadsOnlyTheLinesOfItsPointsInTheOrderOfItsWalk) {
  const Tgrid grid = numbered_grid(2, 2, 3);
  const std::string log = written_by([&](FILE* fp) { grid.write_to_file(fp, nullptr); });
  const std::string first = record_of(grid.record({0, 0, 0})), second = record_of(grid.record({0, 0, 1}));
  const std::string swapped = second + first + log.substr(first.size() + second.size());
  Tgrid read;
  EXPECT_TRUE(is_corrupted(swapped, [&](FILE* fp) { read.read_from_file(fp, nullptr, shape(2, 2, 3)); }));
  // This shape has 12 points too, so the count of lines alone would not tell them apart.
  EXPECT_TRUE(is_corrupted(log, [&](FILE* fp) { read.read_from_file(fp, nullptr, shape(2, 3, 2)); }));
  read_text(log, [&](FILE* fp) { read.read_from_file(fp, nullptr, shape(2, 2, 3)); });
  EXPECT_EQ(written_by([&](FILE* fp) { read.write_to_file(fp, nullptr); }), log);
}

TEST(Grid, ReducesRecordsAndSolutionsAlike) {
  Tgrid grid = numbered_grid(3, 2, 5);
  // Positions may be repeated and out of order: the new gamma 1 is the old 0, and with the old
  // weight 1 and the old lambda 3 it holds the number 13.
  grid.reduce_gammas({2, 0, 2});
  grid.reduce_weights({1});
  grid.reduce_lambdas({3, 4});
  EXPECT_EQ(grid.size(), 6);
  EXPECT_EQ(grid.record({1, 0, 0}).val_error, 13);
  EXPECT_EQ(grid.solution({2, 0, 1}).offset, 214);
}

TEST(Grid, AddsAndScalesTheRecordsOfTheCommonShape) {
  const Tgrid left = numbered_grid(3, 1, 2);
  // The common shape is 2 x 1 x 2. Errors and times are added and scaled, 0.25 * (101 + 101) =
  // 50.5, while the gamma is kept and solutions are not carried over.
  const Tgrid result = 0.25 * (left + numbered_grid(2, 1, 4));
  EXPECT_EQ(result.size(), 4);
  EXPECT_EQ(result.record({1, 0, 1}).val_error, 50.5);
  EXPECT_EQ(result.record({1, 0, 1}).gamma, left.record({1, 0, 1}).gamma);
  EXPECT_EQ(result.solution({1, 0, 1}).offset, 0.0);
  EXPECT_EQ(result.summarize().train_time, (0 + 1 + 100 + 101) / 2.0);
}

TEST(Grid, OnlyTheFullOrderBreaksTiesOfTheValidationError) {
  Tgrid grid;
  grid.resize(shape(2, 2, 2));
  EXPECT_EQ(grid.get_entry_with_best_val_error(), Tgrid_point{});

  const Tgrid_point first{0, 1, 1}, sparsest{1, 0, 0}, worse{0, 1, 0};
  grid.record(first).val_error = grid.record(sparsest).val_error = 0.1;
  grid.record(worse).val_error = 0.2;
  grid.record(first).SVs = 5;
  grid.record(sparsest).SVs = 3;
  // Equal errors leave the first point of the walk in place, but get_best_entry prefers 3 SVs to
  // 5.
  EXPECT_EQ(grid.get_entry_with_best_val_error(), first);
  EXPECT_EQ(grid.get_best_entry(), sparsest);

  Tsvm_train_val_info at_most_two_SVs(0.0);
  at_most_two_SVs.SVs = 2;
  // Both points at 0.1 have more than 2 SVs and drop out.
  grid.apply_mask(at_most_two_SVs);
  EXPECT_EQ(grid.get_best_entry(), worse);
}

TEST(Grid, DetectsBestWithinTheFalseAlarmConstraint) {
  Tgrid grid;
  grid.resize(shape(1, 1, 5));
  const double errors[][2] = {{-1, -1}, {0.1, 0.6}, {0.1, 0.5}, {0.2, 0.3}, {0.15, 0.5}};
  for (unsigned l = 1; l < 5; l++) {
    grid.record({0, 0, l}).neg_val_error = errors[l][0];
    grid.record({0, 0, l}).pos_val_error = errors[l][1];
  }
  // If no point meets the constraint, the smallest error of that class takes its place: for 0.05
  // this is 0.1, reached by lambdas 1 and 2, of which 2 has the lower positive error. Remaining
  // ties go to the first point, as for 0.6.
  const struct {
    int npl_class;
    double constraint;
    unsigned lambda;
  } cases[] = {{-1, 0.2, 3}, {-1, 0.15, 2}, {-1, 0.05, 2}, {1, 0.5, 2}, {1, 0.6, 1}, {1, 0.0, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(grid.get_entry_with_best_npl_error(c.npl_class, c.constraint).lambda, c.lambda) << c.constraint;
}

TEST(Grid, WithoutClassErrorsAVisitedPointStillBeatsAnUnvisitedOne) {
  Tgrid grid;
  grid.resize(shape(2, 1, 1));
  grid.record({1, 0, 0}).val_error = 0.4;
  EXPECT_EQ(grid.get_entry_with_best_npl_error(1, 0.1).gamma, 1);
}

}  // namespace
}  // namespace nimbar::test
