/*
 * Searches a grid of gammas, weights and lambdas for one fold at a time and hands the chosen
 * points to the caller's steps, whose returned errors steer what is solved next. Control goes down
 * from search_fold through walk and search_gamma to search_line. The errors come back up as the
 * best gamma of each weight, which vote turns into the start and direction of the next fold. The
 * votes, start and direction outlive a fold, so the order of the folds matters.
 */
#include "cross_validation/grid_search.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "foundation/console.h"
#include "foundation/threads/thread_manager_base.h"

namespace nimbar {

namespace {

bool prints() { return Tthread_manager_base::is_first_thread(); }

}  // namespace

Tgrid_search::Tgrid_search(const Tcv_control& cv_control, const Tgrid& grid, bool backward)
    : control(cv_control),
      gammas(static_cast<int>(grid.gammas())),
      lambdas(grid.lambdas()),
      runs_backward(backward),
      start_gamma_position(gammas / 2),
      gamma_position_votes(gammas),
      best_of_weight(grid.weights()) {}

void Tgrid_search::search_fold(Tsteps& steps) {
  const int start = control.full_search ? 0 : start_gamma_position;
  const int direction = control.full_search ? 1 : gamma_search_direction;
  // Until a weight has been searched, its best position is the start. The first gamma of an
  // adaptive walk is thus at distance 0 from it.
  std::ranges::fill(best_of_weight, Tbest_gamma{.position = start});

  // With 5 gammas, start 2 and direction 1, the first walk takes 2, 3, 4 and the second 1, 0. In a
  // full search this is -1, so the second walk ends before its first step.
  const int other_start = start - direction;
  const int far_end = direction > 0 ? gammas - 1 : 0;
  if (!walk(steps, start, direction) && prints())
    flush_info(2, "\nJumping to gamma position %d.\n\n", is_on_axis(other_start) ? other_start : far_end);
  if (!walk(steps, other_start, -direction) && prints()) flush_info(2, "\nTerminating search over gammas.\n\n");
  vote();
}

// False if the walk ends before the axis does.
bool Tgrid_search::walk(Tsteps& steps, int first, int direction) {
  for (int gamma = first; is_on_axis(gamma); gamma += direction) {
    if (!search_gamma(steps, gamma)) return false;
    if (prints()) flush_info(2, "\n");
  }
  return true;
}

// False if no weight is searched here. Of equally good gammas the later one becomes the best.
bool Tgrid_search::search_gamma(Tsteps& steps, int gamma) {
  steps.begin_gamma(gamma);
  bool searched = false;
  for (unsigned weight = 0; weight < best_of_weight.size(); weight++) {
    Tbest_gamma& best = best_of_weight[weight];
    // With a limit of 2 and the best position at 3, gamma 5 is searched and gamma 6 is skipped.
    // The window moves whenever the best gamma does.
    if (control.full_search || std::abs(gamma - best.position) <= control.max_number_of_worse_gammas) {
      const double error = search_line(steps, gamma, weight);
      if (error <= best.error) best = {gamma, error};
      searched = true;
    } else if (prints()) {
      flush_info(2, "\nSkipping search over lambdas for weight %d and gamma position %d.\n", weight, gamma);
    }
  }
  return searched;
}

// Returns the least error of the line.
double Tgrid_search::search_line(Tsteps& steps, unsigned gamma, unsigned weight) const {
  steps.begin_line({gamma, weight, 0});
  double least = std::numeric_limits<double>::max();
  double previous = least;
  unsigned rises = 0;
  for (unsigned step = 0; step < lambdas; step++) {
    const double error = steps.solve({gamma, weight, runs_backward ? lambdas - 1 - step : step});
    // Counts strict rises in a row; an equal error resets it. With a limit of 2, the errors 0.3,
    // 0.2, 0.25, 0.27 end the line at the fourth, and 0.2 is returned.
    rises = error > previous ? rises + 1 : 0;
    least = std::min(least, error);
    previous = error;
    if (!control.full_search && rises >= control.max_number_of_increases) break;
  }
  if (prints()) flush_info(2, "\nBest validation error in this lambda row is  %1.5f.\n\n", least);
  return least;
}

void Tgrid_search::vote() {
  std::vector<unsigned>& votes = gamma_position_votes;
  for (const Tbest_gamma& best : best_of_weight) votes[best.position]++;

  // Votes add up over the folds, and the first of equal counts wins. Votes of 1, 0, 3, 2 give
  // start 2 and direction 1, since 1 vote lies below and 2 above; a tie also gives 1.
  const auto winner = std::ranges::max_element(votes);
  start_gamma_position = static_cast<int>(winner - votes.begin());
  gamma_search_direction = std::reduce(votes.begin(), winner) > std::reduce(winner + 1, votes.end()) ? -1 : 1;
}

}  // namespace nimbar
