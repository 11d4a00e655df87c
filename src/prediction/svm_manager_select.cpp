#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "cross_validation/cv_manager.h"
#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/file_turn.h"
#include "foundation/io/file_types.h"
#include "foundation/io/run_files.h"
#include "foundation/io/text_record.h"
#include "foundation/random.h"
#include "foundation/stopwatch.h"
#include "prediction/svm_manager.h"

namespace nimbar {

namespace {

// Returns whether there was anything to warn of.
bool warn_of(const Taxis_hits& hits, unsigned level) {
  if (hits.lower == 0 && hits.upper == 0) return false;
  flush_info(level,
             "\n\nWarning: The best %s was %d times at the lower boundary and %d times at the\n"
             "upper boundary of your %s grid.",
             hits.axis, hits.lower, hits.upper, hits.axis);
  return true;
}

}  // namespace

// What lasts from the first cell of a selection to the last.
struct Tsvm_manager::Tselection_run {
  bool builds_functions() const { return control.store_decision_functions_internally || !control.sol_filename.empty(); }

  // The run files hold the records of the cells and nothing after the last one. A line given twice may fit the place
  // of the next one, and then shows only as a line too many at the end, so the files are read to their ends before
  // anything is written.
  void close_files() {
    const Tstopwatch watch(info.file_time);
    for (Tfile* file : {&aux_file, &log_train_file, &sol_train_file}) {
      if (file->get() != nullptr) check_file_content(file_at_end_behind_white_space(file->get()), file->get());
      file->close();
    }
  }

  const Tselect_control& control;
  Tsvm_full_train_info& info;
  const Tlast_step& last_step;
  double start;
  Tcv_manager cv_manager{};

  Tfile aux_file{};
  Tfile log_train_file{};
  Tfile sol_train_file{};
  std::vector<Tgrid> grids_from_file{};
  std::vector<Tsvm_train_val_info> selected_records{};  // for the select log

  // Grows cell by cell, so that a damaged count in an auxiliary file cannot cause a huge allocation.
  std::vector<Tsvm_decision_function> functions{};
  unsigned functions_per_cell = 0;
};

void Tsvm_manager::select(const Tselect_control& control, Tsvm_full_train_info& info, const Tlast_step& last_step) {
  info = {};
  Tselection_run run{.control = control, .info = info, .last_step = last_step, .start = wall_time()};
  check_selection(control);

  // A failure puts back what the selection has changed. One from memory changes only the basis of the model until its
  // outputs are written; one from files reads settings, scaling and division from them, and so makes a training run
  // of its own.
  if (control.use_stored_logs) {
    Tsvm_model_basis kept = basis();
    try {
      select_cells(run);
    } catch (...) {
      basis() = std::move(kept);
      throw;
    }
  } else {
    Tsvm_model replaced;
    set_aside(replaced);
    try {
      open_run_files(run);
      select_cells(run);
    } catch (...) {
      model() = std::move(replaced);
      throw;
    }
  }
}

void Tsvm_manager::select_cells(Tselection_run& run) {
  train_common(run_info.select_cell_assign_time, [&](Tcell& cell) { select_in_cell(run, cell); });
  run.close_files();
  display_boundary_hits(run.functions_per_cell);
  write_outputs(run);
}

void Tsvm_manager::check_selection(const Tselect_control& control) const {
  if (control.use_stored_logs) {
    if (stored_grids.empty())
      flush_exit(ERROR_DATA_MISMATCH, "Cannot use stored logs without a completed training run that has stored them.");
  } else if (control.use_stored_solution) {
    flush_exit(ERROR_DATA_MISMATCH, "Cannot use stored solution without using stored logs.");
  } else if (control.aux_filename.empty()) {
    flush_exit(ERROR_DATA_MISMATCH, "Tselect_control requires either filename information or stored logs.");
  } else if (control.log_train_filename.empty()) {
    flush_exit(ERROR_DATA_MISMATCH, "Missing log_train filename in Tselect_control.");
  }
  if (!control.sol_filename.empty()) check_solution_filename(control.sol_filename);
  // Rather than after the work of every cell.
  check_run_files(control.files());
  check_can_write(control.sol_filename);
  for (const std::string* log : {&control.log_select_filename, &control.summary_log_filename})
    check_can_write(*log, Toutput_kind::appended);
}

// Opening a pipe or a device would wait for whoever is at its other end.
void Tsvm_manager::open_run_files(Tselection_run& run) {
  const Tstopwatch watch(run.info.file_time);
  for (const std::string* filename :
       {&run.control.aux_filename, &run.control.log_train_filename, &run.control.sol_train_filename})
    require_regular_file(*filename, "A selection");
  run.aux_file = Tfile(run.control.aux_filename, "r");
  run.log_train_file = Tfile(run.control.log_train_filename, "r");
  run.sol_train_file = Tfile(run.control.sol_train_filename, "r");
  read_train_aux_from_file(run.aux_file.get());
}

// Gives the cell the folds that it was trained with, and returns their grids.
const std::vector<Tgrid>& Tsvm_manager::get_train_controls(Tselection_run& run, Tcell& cell) const {
  if (run.control.use_stored_logs) {
    cell.cv_control.fold_manager = stored_fold_managers[cell.task][cell.number];
    return stored_grids[cell.task][cell.number];
  }

  const Tstopwatch watch(run.info.file_time);
  cell.cv_control.fold_manager.read_from_file(run.aux_file.get(), cell.working_set);
  // The training run made the folds of every cell with its own settings, and wrote a grid for each fold.
  check_file_content(cell.cv_control.fold_manager.settings() == train_control.fold_control.as_applied(),
                     run.aux_file.get());
  unsigned number_of_solutions = 0;
  Trecord_reader{run.sol_train_file.get()}(number_of_solutions, line_end);
  run.grids_from_file.clear();
  for (unsigned fold = 0; fold < train_control.fold_control.number_of_folds; fold++)
    run.grids_from_file.emplace_back().read_from_file(run.log_train_file.get(), run.sol_train_file.get(),
                                                      cell.cv_control.grid_control);
  // The count that heads the solutions of the cell is the one that its grids give.
  std::uint64_t solutions = 0;
  for (const Tgrid& grid : run.grids_from_file) solutions += grid.size();
  check_file_content(run.sol_train_file.get() == nullptr || number_of_solutions == solutions, run.sol_train_file.get());
  return run.grids_from_file;
}

void Tsvm_manager::select_in_cell(Tselection_run& run, Tcell& cell) {
  run.control.copy_to_cv_control(cell.cv_control);
  const std::vector<Tgrid>& grids = get_train_controls(run, cell);
  Tselection selection;
  {
    const Tstopwatch watch(run.info.train_time);
    const Tthread_reservation team(run.cv_manager, cell.parallel_control);
    selection = run.cv_manager.select_all_folds(std::move(cell.cv_control), cell.solver_control, grids);
  }
  count_boundary_hits(run.cv_manager);
  for (const Tgrid& grid : selection.grids) run.info.train_val_info += grid.summarize();
  if (!run.control.log_select_filename.empty())
    run.selected_records.insert(run.selected_records.end(), selection.infos.begin(), selection.infos.end());

  run.functions_per_cell = selection.infos.size();
  if (!run.builds_functions()) return;
  build_decision_functions(run, cell, selection);
  list_of_select_info[cell.task][cell.number] = std::move(selection.infos);
}

void Tsvm_manager::count_boundary_hits(const Tcv_manager& cv_manager) {
  if (working_set_manager.total_number_of_working_sets() >= 2)
    for (const Taxis_hits& hits : hits_by_axis(cv_manager.boundary_hits)) warn_of(hits, 2);
  run_info.boundary_hits += cv_manager.boundary_hits;
}

void Tsvm_manager::display_boundary_hits(unsigned folds) const {
  const unsigned selections = working_set_manager.total_number_of_working_sets() * folds;
  for (const Taxis_hits& hits : hits_by_axis(run_info.boundary_hits))
    if (warn_of(hits, 1)) flush_info(1, " %d times a %s value was selected.", selections, hits.axis);
}

void Tsvm_manager::build_decision_functions(Tselection_run& run, const Tcell& cell, const Tselection& selection) const {
  const Tsubset_info& samples_of_cell = working_set_manager.working_set_of_cell(cell.task, cell.number);
  for (unsigned fold = 0; fold < selection.infos.size(); fold++) {
    const Tsubset_info samples_of_fold = compose(samples_of_cell, run.cv_manager.get_train_set_info(fold));
    Tsvm_decision_function& function =
        run.functions.emplace_back(&selection.solutions[fold], cell.solver_control.training_kernel_control,
                                   selection.infos[fold], samples_of_fold);
    function.set_labels(cell.working_set.get_original_labels());
  }
}

Tsvm_decision_function_manager Tsvm_manager::collect_decision_functions(Tselection_run& run) const {
  Tsvm_decision_function_manager selected(working_set_manager, data.samples(), run.functions_per_cell);
  auto function = run.functions.begin();
  for (unsigned task = 0; task < working_set_manager.number_of_tasks(); task++)
    for (unsigned cell = 0; cell < working_set_manager.number_of_cells(task); cell++)
      for (unsigned fold = 0; fold < run.functions_per_cell; fold++)
        selected.replace_decision_function(task, cell, fold, std::move(*function++));
  selected.replace_kernel_control(train_control.solver_control.training_kernel_control);
  return selected;
}

// Runs that add to one solution file take turns on it, from before they read it until their own file has taken its
// place, so that each finds the additions of those before it.
std::unique_ptr<Treplacing_file> Tsvm_manager::prepare_selected_solution_file(
    const Tselection_run& run, const Tsvm_decision_function_manager& selected) const {
  const std::string& filename = run.control.sol_filename;
  if (filename.empty()) return nullptr;
  if (!run.control.append_decision_functions)
    return prepare_solution_file(selected, filename, std::nullopt, run.info.file_time);

  std::unique_ptr<Tfile_turn> turn;
  {
    const Tstopwatch watch(run.info.file_time);
    turn = std::make_unique<Tfile_turn>(filename);
  }
  std::unique_ptr<Treplacing_file> file =
      turn->found_file() ? prepare_appended_solution_file(selected, filename, run.info.file_time)
                         : prepare_solution_file(selected, filename, std::nullopt, run.info.file_time);
  file->keep_turn(std::move(turn));
  return file;
}

// A selection that could use stored solutions and declines them starts afresh.
Tsvm_decision_function_manager Tsvm_manager::functions_to_keep(const Tselection_run& run,
                                                               Tsvm_decision_function_manager selected) const {
  const Tselect_control& control = run.control;
  const bool declines_stored_solutions = !control.use_stored_solution && train_control.solver_control.keep_solution &&
                                         control.select_method == SELECT_ON_EACH_FOLD;
  if (!control.append_decision_functions || declines_stored_solutions || decision_functions_size() == 0)
    return selected;
  Tsvm_decision_function_manager appended = decision_function_manager;
  appended.push_back(selected);
  return appended;
}

void Tsvm_manager::record_times(const Tselection_run& run) {
  const Tsvm_train_val_info& sum = run.info.train_val_info;
  run_info.select_kernel_time = sum.full_kernel_time();
  run_info.select_solver_time = sum.init_time + sum.train_time;
  run_info.select_time = run.info.train_time;
  run_info.select_full_time = run.info.full_time = wall_time() - run.start;
}

// Each output is written in full beside its file, and they all take their places together. The model in memory changes
// last.
void Tsvm_manager::write_outputs(Tselection_run& run) {
  const Tselect_control& control = run.control;
  std::unique_ptr<Treplacing_file> solution_file;
  std::optional<Tsvm_decision_function_manager> kept_functions;
  if (run.builds_functions()) {
    Tsvm_decision_function_manager selected = collect_decision_functions(run);
    solution_file = prepare_selected_solution_file(run, selected);
    if (control.store_decision_functions_internally) kept_functions = functions_to_keep(run, std::move(selected));
  }
  record_times(run);
  if (run.last_step.work) run.last_step.work();

  const Tstopwatch watch(run.info.file_time);
  Tappending_file select_log(control.log_select_filename);
  for (const Tsvm_train_val_info& record : run.selected_records) record.write_to_file(select_log.get());
  Tappending_file summary_log(control.summary_log_filename);
  file_write_bytes(summary_log.get(), run_info.displaystring_post_select());
  commit_outputs({solution_file.get(), &select_log, &summary_log}, run.last_step);
  if (kept_functions) decision_function_manager = std::move(*kept_functions);
}

}  // namespace nimbar
