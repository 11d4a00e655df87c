/*
 * Drives a grid search over made-up errors and checks which points it visits, and in which order.
 * A test hands an error function to the scripted class, which runs the real search with itself as
 * the steps; its callbacks answer with that function and note the positions. One search object
 * carries the winners of earlier folds into later ones, so the order of the folds matters.
 */
#include "cross_validation/grid_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "support/display_level.h"
#include "support/output.h"

namespace nimbar::test {
namespace {

using Tpositions = std::vector<unsigned>;
using Terrors = std::function<double(Tgrid_point)>;

// Searches folds with made-up errors, and notes what it is asked to do in the last one.
class Tscripted_search final : public Tgrid_search::Tsteps {
 public:
  Tscripted_search(const Tgrid_control& shape, const Tcv_control& settings = {}, bool backward = false)
      : control(settings), search(control, grid_of(shape), backward) {}

  // Returns the gammas at which the first weight is searched.
  Tpositions search_fold(const Terrors& errors_of_fold) {
    errors = errors_of_fold;
    gammas.clear();
    lambdas.clear();
    const Tdisplay_level level(2);
    output = output_of([&] { search.search_fold(*this); });
    return gammas;
  }

  Tpositions lambdas;
  std::string output;

 private:
  static Tgrid grid_of(const Tgrid_control& shape) {
    Tgrid grid;
    grid.resize(shape);
    return grid;
  }

  void begin_gamma(unsigned) override {}
  void begin_line(Tgrid_point first) override {
    // Lines of other weights are left out, or a gamma would appear once per weight.
    if (first.weight == 0) gammas.push_back(first.gamma);
  }
  double solve(Tgrid_point point) override {
    lambdas.push_back(point.lambda);
    return errors(point);
  }

  // Must stay declared ahead of search, whose initialiser reads this member.
  Tcv_control control;
  Tgrid_search search;
  Terrors errors;
  Tpositions gammas;
};

Terrors best_at(int gamma) {
  return [=](Tgrid_point point) { return std::abs(static_cast<int>(point.gamma) - gamma); };
}

TEST(GridSearch, StartsInTheMiddleAndTurnsBackWhereItIsFarFromTheBestGamma) {
  Tscripted_search search({.lambda_steps = 1});
  // Three worse gammas in a row end a direction, so 9 and later 1 are skipped.
  EXPECT_EQ(search.search_fold(best_at(5)), Tpositions({5, 6, 7, 8, 4, 3, 2}));
  EXPECT_TRUE(contains(search.output,
                       "is  3.00000.\n\n\n"
                       "\nSkipping search over lambdas for weight 0 and gamma position 9.\n"
                       "\nJumping to gamma position 4.\n\n"));
  EXPECT_TRUE(search.output.ends_with("gamma position 1.\n\nTerminating search over gammas.\n\n"));
}

// An equal error moves the best gamma along to 9, so it is never three positions behind. Position
// 4 lies five away from it and is not searched.
TEST(GridSearch, ATieMovesTheBestGammaOn) {
  EXPECT_EQ(Tscripted_search({}).search_fold([](Tgrid_point) { return 0.5; }), Tpositions({5, 6, 7, 8, 9}));
}

TEST(GridSearch, LaterFoldsStartAtTheFirstWinnerAndWalkTowardsTheOtherVotes) {
  Tscripted_search search({});
  search.search_fold(best_at(2));
  EXPECT_EQ(search.search_fold(best_at(6)), Tpositions({2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(search.search_fold(best_at(6)).front(), 2);
  // Gamma 2 has won once and 6 twice by now, so the search starts at 6 and first walks down
  // towards 2.
  EXPECT_EQ(search.search_fold(best_at(6)), Tpositions({6, 5, 4, 3, 7, 8, 9}));
}

TEST(GridSearch, AWeightIsDroppedWhileAnotherGoesOn) {
  Tscripted_search search({.weight_steps = 2, .lambda_steps = 1});
  const auto errors = [](Tgrid_point point) { return best_at(point.weight == 0 ? 5 : 0)(point); };
  EXPECT_EQ(search.search_fold(errors), Tpositions({5, 6, 7, 8, 4, 3, 2}));
  // Weight 0 stops after 8 and 2, while weight 1, whose best gamma is 0, goes on to 1 and 0.
  EXPECT_EQ(search.lambdas.size(), 7 + 9);
}

TEST(GridSearch, ALineEndsAfterThreeRisesInARow) {
  // The tie at 0.31 restarts the count of rises; 0.32, 0.33 and 0.34 then end the line before the
  // better 0.1 is seen.
  const std::vector<double> errors = {0.30, 0.31, 0.31, 0.32, 0.33, 0.34, 0.1, 0.0};
  Tscripted_search search({.gamma_steps = 1, .lambda_steps = 8});
  search.search_fold([&](Tgrid_point point) { return errors[point.lambda]; });
  EXPECT_EQ(search.lambdas, Tpositions({0, 1, 2, 3, 4, 5}));

  Tscripted_search backward({.gamma_steps = 1, .lambda_steps = 8}, {}, true);
  backward.search_fold([&](Tgrid_point point) { return 1.0 / (1 + point.lambda); });
  EXPECT_EQ(backward.lambdas, Tpositions({7, 6, 5, 4}));
}

TEST(GridSearch, AFullSearchTakesEveryPointInOrder) {
  Tcv_control control;
  control.full_search = true;
  Tscripted_search search({.gamma_steps = 6}, control);
  for (int fold = 0; fold < 2; fold++) {
    EXPECT_EQ(search.search_fold([](Tgrid_point p) { return p.gamma + p.lambda; }), Tpositions({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(search.lambdas.size(), 60);
  }
}

}  // namespace
}  // namespace nimbar::test
