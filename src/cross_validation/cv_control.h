#pragma once

#include "cross_validation/fold_manager.h"
#include "cross_validation/grid_control.h"
#include "foundation/console.h"

namespace nimbar {

enum SELECT_METHODS : unsigned { SELECT_ON_ENTIRE_TRAIN_SET, SELECT_ON_EACH_FOLD, SELECT_METHODS_MAX };

// What the search and the selection need to know about one cell.
struct Tcv_control {
  Tcv_control() = default;
  Tcv_control(const Tcv_control&) = default;
  Tcv_control(Tcv_control&&) = default;
  Tcv_control& operator=(const Tcv_control&) = default;
  Tcv_control& operator=(Tcv_control&&) = default;
  ~Tcv_control() { flush_info(5, "\nDestroying an object of type Tcv_control."); }

  // Unless the search is full, it leaves a lambda line after so many rises of the validation error in a row, and a
  // weight at gammas that lie more than so many positions from its best one.
  bool full_search = false;
  unsigned max_number_of_increases = 3;
  int max_number_of_worse_gammas = 3;

  bool use_stored_solution = false;  // where the grid has a usable one
  unsigned select_method = SELECT_ON_EACH_FOLD;
  bool npl = false;  // select the best detection rate whose false-alarm rate on `npl_class` meets the constraint
  int npl_class = -1;
  double npl_constraint = 1.0;
  unsigned weight_number = 0;  // the only weight to select from, counted from 1; 0: all

  Tfold_manager fold_manager;
  Tgrid_control grid_control;
};

}  // namespace nimbar
