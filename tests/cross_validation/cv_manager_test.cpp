/*
 * Runs the cross validation manager on small random cells. Training fills one grid for each fold,
 * and selection takes these grids, chooses points and returns solutions with their records. The
 * fixture keeps data, settings and grids between the two calls, so a test can plant validation
 * errors in the grids and know which point has to win. Results are held against a second source,
 * such as the kernel formula written out or the record of the training run.
 */
#include "cross_validation/cv_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/datasets.h"
#include "support/display_level.h"
#include "support/output.h"
#include "support/records.h"
#include "support/team.h"

namespace nimbar::test {
namespace {

constexpr unsigned folds = 3;

// Two classes that overlap along a wavy border.
Tdataset two_classes(unsigned size) {
  // The sine of 1000 x[0] changes so fast that it acts as noise of up to 0.2 on x[1], which makes
  // the classes overlap; the slow sine bends the border itself.
  return random_dataset(size, 2, 1, [](const Tpoint& x) {
    return x[1] + 0.2 * std::sin(1000.0 * x[0]) > 0.5 + 0.2 * std::sin(6.0 * x[0]) ? 1.0 : -1.0;
  });
}

class CvManager : public testing::Test {
 protected:
  CvManager() {
    control.grid_control = {.gamma_steps = 4, .lambda_steps = 6};
    // The tests read solutions out of the grids, so training has to keep them.
    solver.keep_solution = true;
    solver.set_clipping(1.0);
    use(two_classes(60));
  }

  // Folds and grid endpoints are derived from the data, so both are made anew whenever the cell
  // changes; otherwise they would still describe the old one.
  void use(const Tdataset& cell) {
    data = cell;
    control.fold_manager = Tfold_manager({folds, ALTERNATING}, data);
    control.grid_control.scale_endpoints({folds, ALTERNATING}, data.size(), data.size(), data.dim());
  }

  void train() { grids = manager.train_all_folds(control, solver); }
  Tselection select() { return manager.select_all_folds(control, solver, grids); }

  // Makes one point the best of every fold.
  void favour(Tgrid_point point) {
    // An error is a share of the samples, so no other point can undercut the 0 planted here.
    for (Tgrid& grid : grids) grid.record(point).val_error = 0.0;
  }

  // The share of the fold's validation samples that the solution gets wrong, by the formula of the Gauss kernel.
  double error_on_fold(const Tsvm_solution& solution, double gamma, unsigned fold) const {
    const Tsubset_info training = manager.get_train_set_info(fold);
    double errors = 0.0;
    // Alternating folds put every third sample into the same fold: with 60 samples, fold 1
    // validates on 1, 4, ..., 58. The fold counts from 0 here.
    for (unsigned i = fold; i < data.size(); i += folds) {
      double value = solution.offset;
      for (unsigned k = 0; k < solution.size(); k++) {
        // The solution numbers its samples within the training set of the fold, so each index is
        // first translated into a position in the cell.
        const Tsample& x = data[training.at(solution.index[k])];
        const double distance = std::hypot(x.coord(0) - data[i].coord(0), x.coord(1) - data[i].coord(1));
        value += solution.coefficient[k] * std::exp(-std::pow(distance / gamma, 2));
      }
      errors += value * data[i].label < 0.0;
    }
    // A fold validates on size / folds samples: 3 errors among the 20 of a cell of 60 give 3 * 3 /
    // 60 = 0.15.
    return errors * folds / data.size();
  }

  const Tdisplay_level silent{0};
  Tdataset data;
  Tcv_control control;
  Tsvm_solver_control solver;
  Tcv_manager manager;
  std::vector<Tgrid> grids;
};

TEST_F(CvManager, RecordsTheValidationErrorOfEverySolutionWhateverTheTeam) {
  // An adaptive search could leave points without a solution, and the loop below visits all of
  // them.
  control.full_search = true;
  for (const unsigned threads : {1, 3}) {
    const Tthread_reservation team(manager, up_to(threads));
    train();
    ASSERT_EQ(grids.size(), folds);
    for (unsigned fold = 0; fold < folds; fold++)
      for (unsigned i = 0; i < 24; i++) {
        // The 24 points are 4 gammas by 6 lambdas with lambda running fastest: i = 13 is gamma 2
        // and lambda 1.
        const Tgrid_point point{i / 6, 0, i % 6};
        const Tsvm_train_val_info& record = grids[fold].record(point);
        EXPECT_NEAR(record.val_error, error_on_fold(grids[fold].solution(point), record.gamma, fold), 1e-12);
        EXPECT_EQ(record.kernel_cache_hit_rate, 1.0);
      }
  }
}

TEST_F(CvManager, AnAdaptiveTeamLeavesPointsOutAndAgreesWithTheFullSearchOnTheRest) {
  control.grid_control.gamma_steps = 10;
  // Such low limits make the search give up early, so that there are points it leaves out.
  control.max_number_of_increases = control.max_number_of_worse_gammas = 1;
  const Tthread_reservation team(manager, up_to(3));
  train();
  // A copy is needed because the next training replaces the grids.
  const Tgrid adaptive = grids[0];
  control.full_search = true;
  train();

  EXPECT_LT(adaptive.summarize().train_iterations, grids[0].summarize().train_iterations);
  EXPECT_TRUE(adaptive.has_value({5, 0, 0}));
  for (unsigned i = 0; i < 60; i++) {
    const Tgrid_point point{i / 6, 0, i % 6};
    // A point that was left out keeps the error -1. For the others the tolerance of 0.051 admits a
    // difference of one validation sample, which is worth 1 / 20 = 0.05.
    const double expected = adaptive.has_value(point) ? grids[0].record(point).val_error : -1.0;
    EXPECT_NEAR(adaptive.record(point).val_error, expected, 0.051);
    EXPECT_EQ(adaptive.has_usable_solution(point), adaptive.solution(point).size() > 0);
  }
}

TEST_F(CvManager, RetrainingRepeatsTheLambdaPathOfTheSelectedPoint) {
  // The path leads to lambda 4 of 0 to 5. Expanding starts at lambda 0 and needs the five solves 0
  // to 4, shrinking comes down from 5 and needs two, and a start from zero depends on no neighbour
  // and needs one.
  const struct {
    int warm_start;
    unsigned path_length;
  } cases[] = {{SOLVER_INIT_EXPAND, 5}, {SOLVER_INIT_SHRINK, 2}, {SOLVER_INIT_ZERO, 1}};
  solver.cold_start = SOLVER_INIT_ZERO;
  const Tthread_reservation team(manager, up_to(3));
  for (const auto& [warm_start, path_length] : cases) {
    solver.warm_start = warm_start;
    control.full_search = true;
    train();
    const Tgrid_point point{2, 0, 4};
    favour(point);

    control.full_search = false;
    control.max_number_of_increases = 0;  // would end a search after one solve
    const Tselection selection = select();
    for (unsigned fold = 0; fold < folds; fold++) {
      EXPECT_EQ(selection.grids[fold].size(), path_length);
      // The coefficients can agree to the last bit only because the retraining goes through the
      // same solves in the same order.
      EXPECT_EQ(selection.solutions[fold].coefficient, grids[fold].solution(point).coefficient);
      EXPECT_EQ(selection.infos[fold].train_iterations, grids[fold].record(point).train_iterations);
      EXPECT_EQ(selection.infos[fold].tries_2D, grids[fold].record(point).tries_2D);
      EXPECT_EQ(selection.infos[fold].lambda, grids[fold].record(point).lambda);
      // The planted 0 comes back, so this error is taken over from the grid and not measured
      // again.
      EXPECT_EQ(selection.infos[fold].val_error, 0.0);
      EXPECT_EQ(selection.infos[fold].neg_val_error, grids[fold].record(point).neg_val_error);
    }
  }
}

TEST_F(CvManager, TakesAStoredSolutionOnlyWhereThereIsOne) {
  control.grid_control.weight_steps = 3;
  control.grid_control.min_weight = 0.3;
  control.grid_control.max_weight = 0.7;
  // Weight numbers count from 1, so this is index 1 of the point below, the middle weight 0.5.
  control.weight_number = 2;
  control.full_search = control.use_stored_solution = true;
  train();
  const Tgrid_point point{2, 1, 3};
  favour(point);
  // The offset 42 marks the stored solutions; finding it in the result shows that the solution was
  // taken and not trained again.
  for (Tgrid& grid : grids) grid.solution(point).offset = 42.0;
  const Tthread_reservation team(manager, up_to(3));
  for (const Tsvm_solution& solution : select().solutions) EXPECT_EQ(solution.offset, 42.0);

  // Now the second fold has nothing stored and must be trained, while its neighbours still return
  // the mark.
  grids[1] = grids[1].without_solutions();
  const Tselection selection = select();
  EXPECT_EQ(selection.solutions[0].offset, 42.0);
  EXPECT_GT(selection.solutions[1].size(), 0);
  EXPECT_EQ(selection.solutions[1].pos_weight, 0.5);
  EXPECT_EQ(selection.solutions[2].offset, 42.0);
}

TEST_F(CvManager, SelectionOnTheEntireSetRetrainsTheBestMeanOnAllSamples) {
  control.full_search = control.use_stored_solution = true;
  control.select_method = SELECT_ON_ENTIRE_TRAIN_SET;
  train();
  for (unsigned fold = 0; fold < folds; fold++) {
    // Each fold gets a favourite of its own with error 0, but the point {2, 0, 5} is good in all
    // three: its mean is (0.001 + 0.002 + 0.003) / 3 = 0.002.
    grids[fold].record({fold, 0, 0}).val_error = 0.0;
    grids[fold].record({2, 0, 5}).val_error = 0.001 * (fold + 1);
  }

  const Tselection selection = select();
  ASSERT_EQ(selection.solutions.size(), 1);
  EXPECT_EQ(selection.grids[0].size(), 1);
  EXPECT_EQ(selection.infos[0].gamma, control.grid_control.compute_gamma(2));
  EXPECT_NEAR(selection.infos[0].val_error, 0.002, 1e-15);
  // The training set of a fold has 40 samples and so no index above 39; a larger one shows that
  // all 60 were used.
  EXPECT_GT(selection.solutions[0].index.back(), 40);
  EXPECT_EQ(manager.get_train_set_info(0).size(), 60);
  // Selection on the entire set has replaced the three folds by a single one.
  EXPECT_TRUE(contains(error_of([&] { manager.get_train_set_info(1); }), "fold 1 since only 1 folds are stored"));
}

TEST_F(CvManager, SelectionOnTheEntireSetFollowsTheFirstFoldIfTheSearchesShareNoPoint) {
  control.select_method = SELECT_ON_ENTIRE_TRAIN_SET;
  grids.resize(folds);
  for (unsigned fold = 0; fold < folds; fold++) {
    grids[fold].resize(control.grid_control);
    // Each fold has a value at one point only, with gamma 1, 2 and 3 and errors 0.3, 0.2 and 0.1.
    // No point has a value in every fold, so the first fold decides although its error is the
    // largest.
    grids[fold].record({fold + 1, 0, 2}).val_error = 0.3 - 0.1 * fold;
  }

  const Tselection selection = select();
  EXPECT_EQ(selection.infos.at(0).gamma, control.grid_control.compute_gamma(1));
  EXPECT_EQ(selection.infos[0].lambda, control.grid_control.compute_lambda(2));
  EXPECT_EQ(selection.infos[0].val_error, 0.3);
  EXPECT_GT(selection.solutions[0].size(), 0);
}

TEST_F(CvManager, ReportsTheChoicesAndCountsThoseOnAnEdge) {
  control.grid_control.weight_steps = 2;
  control.grid_control.min_weight = 0.3;
  control.grid_control.max_weight = 0.7;
  grids.resize(folds);
  // Gamma and lambda fall as their index rises, while the weight grows. So {3, 1, 5} hits the
  // smallest gamma, the largest weight and the smallest lambda, and lambda 2 in the last point
  // lies inside the grid.
  const Tgrid_point points[folds] = {{0, 0, 5}, {3, 1, 5}, {3, 1, 2}};
  for (unsigned fold = 0; fold < folds; fold++) {
    grids[fold].resize(control.grid_control);
    Tsvm_train_val_info& record = grids[fold].record(points[fold]);
    record.val_error = record.pos_val_error = 0.2;
    // The rates are 0.04, 0.05 and 0.06, so the third fold alone exceeds the constraint of 0.055
    // and gets the message about an adjusted one.
    record.neg_val_error = 0.04 + 0.01 * fold;
  }
  control.npl = true;
  control.npl_constraint = 0.055;

  // The fixture silences the output, but here the report itself is under test.
  const Tdisplay_level level(1);
  EXPECT_EQ(output_of([&] { select(); }),
            "\nFold 1: best DR 0.8000. Constraint 0.0550 on class -1 satisfied by FAR 0.0400."
            "\nFold 2: best DR 0.8000. Constraint 0.0550 on class -1 satisfied by FAR 0.0500."
            "\nFold 3: best DR 0.8000. Adjusted constraint 0.0550 on class -1 satisfied by FAR 0.0600.");
  const Tboundary_hits& hits = manager.boundary_hits;
  EXPECT_EQ(std::vector({hits.hit_largest_gamma, hits.hit_smallest_gamma, hits.hit_smallest_weight,
                         hits.hit_largest_weight, hits.hit_largest_lambda, hits.hit_smallest_lambda}),
            std::vector({1U, 2U, 1U, 2U, 0U, 2U}));
}

TEST_F(CvManager, RefusesSettingsThatDoNotFit) {
  EXPECT_TRUE(contains(error_of([&] { select(); }), "Number of grids 0 does not match number of folds 3"));
  // There are still no grids, so the messages that follow also show that the weight number is
  // checked before the number of grids.
  control.grid_control.weight_steps = 3;
  EXPECT_TRUE(contains(error_of([&] { select(); }), "needs to be specified since the logfile contains 3 weights."));
  control.weight_number = 4;
  EXPECT_TRUE(contains(error_of([&] { select(); }), "Weight number 4 is larger than the number 3"));
  solver.solver_type = 6;
  EXPECT_EQ(error_of([&] { train(); }), "Specified solver type 6 is unknown.");
}

TEST_F(CvManager, AFailureInTheTeamLeavesNothingBehind) {
  control.full_search = true;
  train();
  const Tdisplay_level level(1);
  const Tdataset good = data;
  {
    const Tthread_reservation team(manager, up_to(3));
    use(random_dataset(60, 2, 1, [](const Tpoint& x) { return x[0]; }));  // no labels for the hinge loss
    EXPECT_NE(error_of([&] { train(); }), no_error);
    // The failed training never reached its assignment, so the grids of the good data are still
    // there and select gets past the check of their number.
    EXPECT_NE(error_of([&] { select(); }), no_error);
  }
  // The display level set above has to survive both failures.
  EXPECT_EQ(info_mode, 1);
  Tteam(up_to(1)).run([] {});  // would refuse a manager that still held more threads
  use(good);
  EXPECT_EQ(error_of([&] { select(); }), no_error);
}

// Its grids tell no more than the settings, so a selection without them chooses the same.
TEST_F(CvManager, AnEmptyCellKeepsTheShapeOfItsResultsWithoutValues) {
  control.grid_control.weight_steps = 2;
  control.grid_control.min_weight = 0.25;
  control.grid_control.max_weight = 0.75;
  use(Tdataset());
  train();
  ASSERT_EQ(grids.size(), folds);
  // The grid has its 4 * 2 * 6 = 48 points even though none of them holds a value.
  EXPECT_EQ(grids[0].size(), 48);
  EXPECT_FALSE(grids[0].has_values());
  for (const unsigned method : {SELECT_ON_EACH_FOLD, SELECT_ON_ENTIRE_TRAIN_SET}) {
    control.select_method = method;
    control.weight_number = 2;
    const Tselection selection = select();
    ASSERT_EQ(selection.infos.size(), method == SELECT_ON_EACH_FOLD ? folds : 1);
    EXPECT_EQ(selection.infos[0].val_error, -1.0);
    EXPECT_EQ(selection.infos[0].pos_weight, 0.75);
    EXPECT_EQ(selection.solutions[0].size(), 0);
    EXPECT_TRUE(manager.get_train_set_info(0).empty());
    EXPECT_EQ(manager.boundary_hits.hit_largest_gamma, 0);

    const Tselection without_grids = manager.select_all_folds(control, solver, {});
    ASSERT_EQ(without_grids.infos.size(), selection.infos.size());
    for (unsigned fold = 0; fold < selection.infos.size(); fold++) {
      EXPECT_EQ(record_of(without_grids.infos[fold]), record_of(selection.infos[fold]));
      EXPECT_EQ(record_of(without_grids.solutions[fold]), record_of(selection.solutions[fold]));
      EXPECT_EQ(without_grids.grids[fold].size(), selection.grids[fold].size());
    }
  }

  // With samples in the cell the grids do matter, and leaving them out is refused again.
  use(two_classes(6));
  EXPECT_TRUE(contains(error_of([&] { manager.select_all_folds(control, solver, {}); }), "Number of grids 0"));
}

TEST_F(CvManager, AFoldWithoutTrainingSamplesDoesNotSpoilTheOthers) {
  // The only sample belongs to the first fold, which validates on it and has nothing to train on.
  // The other two train on it and have nothing to validate on.
  use(two_classes(1));
  train();
  const Tselection on_each_fold = select();
  EXPECT_EQ(on_each_fold.infos[0].val_error, -1.0);
  EXPECT_GE(on_each_fold.infos[1].val_error, 0.0);
  control.select_method = SELECT_ON_ENTIRE_TRAIN_SET;
  // The second and third fold train on the same sample and so have the same error, which is also
  // their mean; the -1 of the first must not enter it.
  EXPECT_EQ(select().infos[0].val_error, on_each_fold.infos[1].val_error);
}

}  // namespace
}  // namespace nimbar::test
