/*
 * Trains a model cell by cell and holds the walk over the cells that training and selection share.
 * A training run sets the old model aside, scales the data, divides them into cells, and searches
 * the grids of all folds in one cell after another. The folds and grids go to the run files and,
 * on request, into memory, where a later selection finds them by task and cell number. Settings
 * and data must be in place before the division, and the division before the walk, because each
 * step reads what the one before it stored in the object.
 */
#include <cmath>
#include <utility>

#include "cross_validation/cv_manager.h"
#include "foundation/console.h"
#include "foundation/data/dataset_info.h"
#include "foundation/io/file.h"
#include "foundation/io/run_files.h"
#include "foundation/io/text_record.h"
#include "foundation/stopwatch.h"
#include "prediction/svm_manager.h"

namespace nimbar {

namespace {

// In smaller cells a team would spend more time at its barriers than it saves.
constexpr unsigned smallest_cell_for_a_team = 500;

}  // namespace

// Samples without labels are refused before anything changes, so that a model read for them from a solution file
// still predicts. The new model is made in place of the old one, which comes back if anything fails.
void Tsvm_manager::train(const Ttrain_control& control, Tsvm_full_train_info& info, const Tlast_step& last_step) {
  if (data.samples().is_unsupervised_data())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to train on samples without labels.");
  const double start = wall_time();
  info = {};
  // The auxiliary file switches the run files on, and the train log belongs to them. The reverse
  // is allowed: a log name without an auxiliary file is simply not used.
  if (!control.aux_filename.empty() && control.log_train_filename.empty())
    flush_exit(ERROR_DATA_MISMATCH, "Missing log_train filename in Ttrain_control.");
  control.solver_control.training_kernel_control.check_hierarchy_filename();
  control.solver_control.validation_kernel_control.check_hierarchy_filename();
  check_run_files(control.files());

  // The checks above leave the model alone; from here on a failure has to bring it back.
  // train_aside() still derives its samples from `data`, so set_aside() must leave them readable.
  Tsvm_model replaced;
  set_aside(replaced);
  try {
    train_aside(control, info, start, last_step);
  } catch (...) {
    model() = std::move(replaced);
    throw;
  }
}

void Tsvm_manager::train_aside(const Ttrain_control& control, Tsvm_full_train_info& info, double start,
                               const Tlast_step& last_step) {
  train_control = control;
  // Logs kept in memory carry solutions only if these are to be stored too, whatever the solver
  // settings say. Without stored logs the setting of the caller stands.
  if (control.store_logs_internally) train_control.solver_control.keep_solution = control.store_solutions_internally;
  // Both ways start from the unscaled samples, so training twice does not scale twice. Either may
  // refuse values that are not finite or too large.
  data = control.scale_data ? data.scaled_onto_unit_cube() : data.scaled_by(Tscaling());
  divide_data();

  Ttraining_files files = start_run_files(info.file_time);
  file_write_bytes(files.summary_log->get(), run_info.displaystring_pre_train());
  train_cells(info, files);
  display_boundary_hits(control.fold_control.number_of_folds);

  run_info.train_kernel_time = info.train_val_info.full_kernel_time();
  run_info.train_solver_time = info.train_val_info.init_time + info.train_val_info.train_time;
  run_info.train_validation_time = info.train_val_info.val_time;
  run_info.train_time = info.train_time;
  // The time is taken before the last step and the commit, because the summary written next has to
  // contain it.
  run_info.train_full_time = info.full_time = wall_time() - start;
  file_write_bytes(files.summary_log->get(), run_info.displaystring_post_train());
  if (last_step.work) last_step.work();
  const Tstopwatch watch(info.file_time);
  commit_outputs({files.aux.get(), files.log.get(), files.solutions.get(), files.summary_log.get()}, last_step);
}

void Tsvm_manager::divide_data() {
  working_set_manager.assign(train_control.working_set_control, data.samples());
  run_info.train_partition_time += working_set_manager.partition_time;
  run_info.train_cell_assign_time += working_set_manager.cell_assign_time;

  run_info.number_of_tasks = working_set_manager.number_of_tasks();
  // The counts are appended below, so those of an earlier division must go first.
  run_info.number_of_cells_per_task.clear();
  for (unsigned task = 0; task < run_info.number_of_tasks; task++)
    run_info.number_of_cells_per_task.push_back(working_set_manager.number_of_cells(task));
  run_info.total_number_of_cells = working_set_manager.total_number_of_working_sets();
}

void Tsvm_manager::train_cells(Tsvm_full_train_info& info, const Ttraining_files& files) {
  // Without stored logs both containers stay without tasks. Moving them into the object at the end
  // then drops the logs of an earlier run, and a selection that asks for stored logs is refused
  // instead of using outdated ones.
  const unsigned stored_tasks = train_control.store_logs_internally ? working_set_manager.number_of_tasks() : 0;
  Tper_cell<std::vector<Tgrid>> all_grids(stored_tasks);
  Tper_cell<Tfold_manager> all_fold_managers(stored_tasks);
  Tcv_manager cv_manager;

  // The stopwatch and the thread reservation end with the search, so writing and storing the
  // results count neither as training time nor against the reserved threads.
  const auto search = [&](const Tcell& cell) {
    const Tstopwatch watch(info.train_time);
    const Tthread_reservation team(cv_manager, cell.parallel_control);
    return cv_manager.train_all_folds(cell.cv_control, cell.solver_control);
  };
  train_common(run_info.train_cell_assign_time, [&](Tcell& cell) {
    cell.cv_control.fold_manager = Tfold_manager(train_control.fold_control, cell.working_set);
    std::vector<Tgrid> grids = search(cell);
    for (const Tgrid& grid : grids) info.train_val_info += grid.summarize();

    // Has to come before the moves below, which empty the grids and the fold manager.
    store_train_controls(files, cell.cv_control.fold_manager, grids, info.file_time);
    if (!train_control.store_logs_internally) return;
    // The grids of a cell without samples hold nothing that a selection could not make again from the settings. Kept,
    // they would cost a record per point and fold in each of the chunks beyond the samples.
    if (cell.working_set.empty()) grids.clear();
    // Appending puts the entry at index cell.number, because train_common() visits the cells of a
    // task in ascending order. A selection looks it up by that index, so even a cell without
    // samples needs its entry in both containers.
    all_grids[cell.task].push_back(std::move(grids));
    all_fold_managers[cell.task].push_back(std::move(cell.cv_control.fold_manager));
  });

  stored_grids = std::move(all_grids);
  stored_fold_managers = std::move(all_fold_managers);
}

// The run files have no index: their writer and their reader both rely on this order.
void Tsvm_manager::train_common(double& cell_assign_time, const std::function<void(Tcell&)>& work) {
  const unsigned tasks = working_set_manager.number_of_tasks();
  // Sized ahead of the work, as a selection assigns its results by task and cell number.
  list_of_select_info.resize(tasks);
  for (unsigned task = 0; task < tasks; task++) {
    const unsigned cells = working_set_manager.number_of_cells(task);
    list_of_select_info[task].resize(cells);
    for (unsigned number = 0; number < cells; number++) {
      working_set_manager.announce_cell(1, task, number);
      // Each cell is made afresh and dropped after its turn. The work may therefore move parts out
      // of it, and the samples of only one cell are held here at a time.
      Tcell cell = prepare_cell(task, number, cell_assign_time);
      work(cell);
    }
  }
}

// Everything but the folds, which are drawn for a training run and recalled for a selection.
Tsvm_manager::Tcell Tsvm_manager::prepare_cell(unsigned task, unsigned number, double& cell_assign_time) const {
  Tcell cell{.task = task, .number = number, .solver_control = train_control.solver_control};
  Tdataset_info cell_info;
  {
    const Tstopwatch watch(cell_assign_time);
    working_set_manager.build_working_set(cell.working_set, task, number);
    cell_info = Tdataset_info(cell.working_set);
  }

  cell.cv_control.full_search = train_control.full_search;
  cell.cv_control.max_number_of_increases = train_control.max_number_of_increases;
  cell.cv_control.max_number_of_worse_gammas = train_control.max_number_of_worse_gammas;

  // The control is copied because its endpoints are scaled to the size and dimension of this cell;
  // scaling the shared settings would carry over from cell to cell.
  Tgrid_control& grid_control = cell.cv_control.grid_control = train_control.grid_control;
  grid_control.spatial_scale_factor = spatial_scale_factor(cell, cell_info.dim);
  grid_control.scale_endpoints(train_control.fold_control, cell_info.size,
                               working_set_manager.average_working_set_size(), cell_info.dim);

  // Follows the largest absolute label of this cell, not that of the whole data set.
  cell.solver_control.set_clipping(cell_info.label_abs_max);
  // A cell of 499 samples is set to a single thread, one of 500 keeps the threads of the settings.
  cell.parallel_control =
      train_control.parallel_control.set_to_single_threaded(cell_info.size < smallest_cell_for_a_team);
  return cell;
}

// The squared radius per dimension: 0.5 in 2 dimensions gives 0.25. A cell whose radius is not
// positive gets the neutral factor 1, as does one of dimension 0, where the division would fail.
double Tsvm_manager::spatial_scale_factor(const Tcell& cell, unsigned cell_dim) const {
  const double squared_radius = working_set_manager.get_squared_radius_of_cell(cell.task, cell.number);
  if (squared_radius <= 0.0) return 1.0;
  flush_info(1, "\nCell contains %d samples and has a radius of %1.4f", cell.working_set.size(),
             std::sqrt(squared_radius));
  return cell_dim == 0 ? 1.0 : squared_radius / cell_dim;
}

}  // namespace nimbar
