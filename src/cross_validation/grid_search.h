#pragma once

#include <limits>
#include <vector>

#include "cross_validation/cv_control.h"
#include "cross_validation/grid.h"

namespace nimbar {

// Decides which points of the grids of a cell are solved, and in which order.
//
// A full search takes all of them, from the largest gamma down. An adaptive search starts at a promising gamma and
// walks to one end of the axis, then from the start to the other end. It drops a weight that is far from its best gamma
// so far, and leaves a walk when no weight is left. Each fold votes for its best gammas; the next one starts at the
// winner and walks first to the side with more votes.
//
// The decisions depend only on the errors that the steps return, so the threads of a team stay in step if each runs a
// search of its own.
class Tgrid_search {
 public:
  class Tsteps {
   public:
    virtual void begin_gamma(unsigned gamma) = 0;
    virtual void begin_line(Tgrid_point first) = 0;
    virtual double solve(Tgrid_point point) = 0;  // returns the validation error

   protected:
    ~Tsteps() = default;
  };

  // Of `grid`, which must have points, only the shape matters. Backward lines run from the smallest lambda up.
  Tgrid_search(const Tcv_control& cv_control, const Tgrid& grid, bool backward);

  void search_fold(Tsteps& steps);

 private:
  struct Tbest_gamma {
    int position = 0;
    double error = std::numeric_limits<double>::max();
  };

  bool is_on_axis(int gamma) const { return gamma >= 0 && gamma < gammas; }
  bool walk(Tsteps& steps, int first, int direction);
  bool search_gamma(Tsteps& steps, int gamma);
  double search_line(Tsteps& steps, unsigned gamma, unsigned weight) const;
  void vote();

  const Tcv_control& control;
  const int gammas;
  const unsigned lambdas;
  const bool runs_backward;

  int start_gamma_position;
  int gamma_search_direction = 1;
  std::vector<unsigned> gamma_position_votes;
  std::vector<Tbest_gamma> best_of_weight;  // in the current fold
};

}  // namespace nimbar
