#include <algorithm>
#include <numeric>
#include <optional>

#include "cross_validation/cv_manager.h"
#include "cross_validation/grid_search.h"
#include "foundation/console.h"

namespace nimbar {

namespace {

void check_selection(const Tcv_control& control, unsigned number_of_grids) {
  const unsigned weights = control.grid_control.weights();
  if (weights >= 2 && control.weight_number == 0 && !control.npl)
    flush_exit(ERROR_DATA_MISMATCH, "A weight number needs to be specified since the logfile contains %d weights.",
               weights);
  if (control.weight_number > weights)
    flush_exit(ERROR_DATA_MISMATCH, "Weight number %d is larger than the number %d of weigths in the logfile.",
               control.weight_number, weights);
  const bool untrained = number_of_grids == 0 && control.fold_manager.empty();
  if (number_of_grids != control.fold_manager.folds() && !untrained)
    flush_exit(ERROR_DATA_STRUCTURE,
               "Number of grids %d does not match number of folds %d when calling\nTcv_manager::select_all_folds(...).",
               number_of_grids, control.fold_manager.folds());
}

// A point has a mean error only if every grid has an error there. So grids without any errors, those of folds without
// training samples, are left out. If adaptive searches have visited no point in common, the first grid is the result.
Tgrid mean_of(std::vector<Tgrid> grids) {
  if (std::ranges::any_of(grids, &Tgrid::has_values))
    std::erase_if(grids, [](const Tgrid& grid) { return !grid.has_values(); });
  Tgrid mean = (1.0 / grids.size()) * std::accumulate(grids.begin() + 1, grids.end(), grids.front());
  if (!mean.has_values()) mean = std::move(grids.front());
  return mean;
}

}  // namespace

Tselection Tcv_manager::select_all_folds(Tcv_control control, const Tsvm_solver_control& solver_settings,
                                         const std::vector<Tgrid>& trained_grids) {
  check_selection(control, trained_grids.size());
  const bool on_entire_set = control.select_method == SELECT_ON_ENTIRE_TRAIN_SET;
  const Trun run(*this, on_entire_set ? CV_SELECT_ON_ENTIRE_TRAIN_SET : CV_SELECT_ON_EACH_FOLD, std::move(control),
                 solver_settings);
  solver_control.keep_solution = true;
  cv_control.full_search = true;  // or the retraining could give up before it reaches the selected lambda
  boundary_hits = {};

  take_candidates(trained_grids);
  create_solver();
  choose_points(trained_grids);

  if (std::ranges::count(needs_retraining, true) > 0) {
    reserve_kernels();
    start_threads();
  } else if (!cv_control.fold_manager.empty()) {
    thread_entry();  // only reports, which takes no team
  }
  folds_of_last_run = grids.size();
  return {std::move(selected_solutions), std::move(selected_train_val_infos), std::move(grids)};
}

// Fills `grids` with the records among which the selection chooses.
void Tcv_manager::take_candidates(const std::vector<Tgrid>& trained_grids) {
  if (trained_grids.empty())
    grids.assign(cv_control.fold_manager.folds(), untrained_grid().without_solutions());
  else
    for (const Tgrid& trained : trained_grids) grids.push_back(trained.without_solutions());
  if (cv_control.weight_number != 0)
    for (Tgrid& grid : grids) grid.reduce_weights({cv_control.weight_number - 1});
  if (cv_mode == CV_SELECT_ON_ENTIRE_TRAIN_SET) {
    grids = {mean_of(std::move(grids))};
    if (!cv_control.fold_manager.empty()) cv_control.fold_manager.trivialize();
  }
}

// Takes the record of each grid's best point, and its solution if that needs no retraining.
void Tcv_manager::choose_points(const std::vector<Tgrid>& trained_grids) {
  selected_solutions.assign(grids.size(), {});
  selected_train_val_infos.clear();
  selected_train_val_infos.reserve(grids.size());  // kept for every cell of a model, even one without samples
  needs_retraining.assign(grids.size(), false);
  const bool takes_stored = cv_control.use_stored_solution && cv_mode == CV_SELECT_ON_EACH_FOLD;

  for (unsigned fold = 0; fold < grids.size(); fold++) {
    Tgrid_point point = resize_grid_for_select(fold);
    if (cv_control.weight_number != 0) point.weight = cv_control.weight_number - 1;
    const auto& info = selected_train_val_infos.emplace_back(grids[fold].record(end_of_path(grids[fold])));

    if (cv_control.fold_manager.empty())
      selected_solutions[fold].set_weights(info.neg_weight, info.pos_weight);
    else if (takes_stored && trained_grids[fold].has_usable_solution(point))
      selected_solutions[fold] = trained_grids[fold].solution(point);
    else
      needs_retraining[fold] = true;
  }
}

// Returns the best point, and cuts the grid down to the lambdas whose solves lead to it. On the entire training set
// there is no earlier path to repeat.
Tgrid_point Tcv_manager::resize_grid_for_select(unsigned fold) {
  Tgrid& grid = grids[fold];
  const Tgrid_point best = cv_control.npl
                               ? grid.get_entry_with_best_npl_error(cv_control.npl_class, cv_control.npl_constraint)
                               : grid.get_entry_with_best_val_error();
  if (grid.has_value(best)) count_boundary_hits(grid, best);

  const unsigned path_mode = cv_mode == CV_SELECT_ON_EACH_FOLD ? solver_control.lambda_path_mode : LAMBDA_PATH_NONE;
  grid.reduce_gammas({best.gamma});
  grid.reduce_weights({best.weight});
  grid.reduce_lambdas(positions_between(path_mode == LAMBDA_PATH_FORWARD ? 0 : best.lambda,
                                        path_mode == LAMBDA_PATH_BACKWARD ? grid.lambdas() : best.lambda + 1));
  return best;
}

// A single gamma lies on both edges, a single weight or lambda on none.
void Tcv_manager::count_boundary_hits(const Tgrid& grid, Tgrid_point best) {
  Tboundary_hits& hits = boundary_hits;
  hits.hit_largest_gamma += best.gamma == 0;
  hits.hit_smallest_gamma += best.gamma == grid.gammas() - 1;
  if (grid.weights() >= 2) {
    hits.hit_smallest_weight += best.weight == 0;
    hits.hit_largest_weight += best.weight == grid.weights() - 1;
  }
  if (grid.lambdas() >= 2) {
    hits.hit_largest_lambda += best.lambda == 0;
    hits.hit_smallest_lambda += best.lambda == grid.lambdas() - 1;
  }
}

Tgrid_point Tcv_manager::end_of_path(const Tgrid& path) const {
  return {.lambda = lines_run_backward() ? 0 : path.lambdas() - 1};
}

void Tcv_manager::select_on_grid(unsigned fold) {
  if (is_first_thread()) report_choice(fold);
  if (needs_retraining[fold]) retrain(fold);
  if (is_first_thread()) {
    selected_train_val_infos[fold].display(DISPLAY_DETAILED, 3);
    flush_info(2, "\n");
  }
}

void Tcv_manager::report_choice(unsigned fold) const {
  const Tsvm_train_val_info& info = selected_train_val_infos[fold];
  flush_info(3, "\n");
  if (cv_control.npl) {
    const double false_alarms = false_alarm_rate(info, cv_control.npl_class);
    flush_info(1, "\nFold %d: best DR %1.4f. %s %1.4f on class %d satisfied by FAR %1.4f.", fold + 1,
               1.0 - detection_error(info, cv_control.npl_class),
               false_alarms <= cv_control.npl_constraint ? "Constraint" : "Adjusted constraint",
               cv_control.npl_constraint, cv_control.npl_class, false_alarms);
  } else {
    flush_info(1, "\nFold %d: best validation error %1.4f.", fold + 1, info.val_error);
  }
  info.display(DISPLAY_DETAILED, 2);
}

// The record keeps its cross-validated errors: retraining has no validation set, and would report training errors.
void Tcv_manager::retrain(unsigned fold) {
  std::optional<Tdeactivated_display> silence;
  if (is_first_thread()) silence.emplace();

  Tgrid& path = grids[fold];
  Tgrid_search search(cv_control, path, lines_run_backward());
  build_sets(fold);
  train_on_grid(path, search);
  if (!is_first_thread()) return;

  Tsvm_train_val_info& selected = selected_train_val_infos[fold];
  Tsvm_train_val_info retrained = path.record(end_of_path(path));
  retrained.val_error = selected.val_error;
  retrained.neg_val_error = selected.neg_val_error;
  retrained.pos_val_error = selected.pos_val_error;
  selected = retrained;
  selected_solutions[fold] = std::move(path.solution(end_of_path(path)));
}

}  // namespace nimbar
