#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "cross_validation/grid.h"
#include "cross_validation/working_set_manager.h"
#include "foundation/padded_array.h"
#include "prediction/full_run_info.h"
#include "prediction/select_control.h"
#include "prediction/svm_decision_function_manager.h"
#include "prediction/test_control.h"
#include "prediction/train_control.h"
#include "prediction/training_data.h"

namespace nimbar {

class Tcv_manager;
class Toutput_file;
class Treplacing_file;
struct Tselection;

// What one training run or selection has cost, in seconds.
struct Tsvm_full_train_info {
  double full_time = 0.0;
  double file_time = 0.0;
  double train_time = 0.0;             // of the searches or selections in the cells
  Tsvm_train_val_info train_val_info;  // the sum of all their records
};

struct Tsvm_full_test_info {
  double file_time = 0.0;
  double full_time = 0.0;  // without the file time
  unsigned number_of_tasks = 0;
  unsigned number_of_all_tasks = 0;              // the prediction slots
  std::vector<Tsvm_train_val_info> test_errors;  // per slot, as validation errors; none unless all samples have labels
};

// What the flat functions write after the decision functions: the configuration of the handle, and the bytes of the
// caller. A selection writes neither, but keeps both when it appends to such a file.
struct Tsolution_trailer {
  std::map<std::string, std::string> configuration;
  std::string caller_data;
};

template <class Tentry>
using Tper_cell = std::vector<std::vector<Tentry>>;  // [task][cell]

// The part of a model that outlives its training run: the data with their scaling, the settings of the last training
// run, the statistics of all runs, and the records of the last selection.
struct Tsvm_model_basis {
  Ttraining_data data;
  Tfull_run_info run_info;
  Ttrain_control train_control;
  Tper_cell<std::vector<Tsvm_train_val_info>> list_of_select_info;
};

// The division of the data into tasks and cells, what a training run has stored of each cell, and the decision
// functions: all of them hold only for the data and the scaling of their model.
struct Tsvm_training_run {
  // The run before anything was trained: the division keeps its settings. Making it changes nothing.
  Tsvm_training_run untrained() const;
  void clear() { *this = untrained(); }

  Tworking_set_manager working_set_manager;
  // Empty unless the training run was completed and has stored its logs.
  Tper_cell<std::vector<Tgrid>> stored_grids;
  Tper_cell<Tfold_manager> stored_fold_managers;
  Tsvm_decision_function_manager decision_function_manager;
};

// What a solution file holds, read but not yet part of any object.
struct Tstored_solution {
  bool has_samples = false;  // otherwise `data` are those of the reading object, scaled as the file says
  Ttraining_data data;
  Tsvm_decision_function_manager decision_function_manager;
  std::optional<Tsolution_trailer> trailer;

  // Made ready for the reading object where `data` differ from its own, which then drop their training run and take
  // these statistics, so that taking the solution over cannot fail.
  struct Tnew_data {
    Tsvm_training_run untrained;
    unsigned number_of_labels = 0;
  };
  std::optional<Tnew_data> new_data;
};
// Taking a solution over moves its parts into place.
static_assert(std::is_nothrow_move_assignable_v<Tsvm_decision_function_manager> &&
              std::is_nothrow_move_assignable_v<Ttraining_data> &&
              std::is_nothrow_move_assignable_v<Tsvm_training_run>);

// What a model is made of, apart from its last predictions.
struct Tsvm_model : Tsvm_model_basis, Tsvm_training_run {
  // For a run that makes a training run of its own, and must leave the model as it was if it fails: puts the whole
  // model into `aside`, and goes on with a copy of the basis, whose data share their samples, and no training run. A
  // failure changes neither.
  void set_aside(Tsvm_model& aside);
};
// Whatever has been set aside goes back without a failure.
static_assert(std::is_nothrow_move_assignable_v<Tsvm_model_basis> && std::is_nothrow_move_assignable_v<Tsvm_model>);

// For a caller that makes results of its own from a run of a model: `work` runs once the run has succeeded, before the
// run's outputs take their places, and its failure fails the run. The files of `outputs`, which it writes, take their
// places together with those of the run. It sees the object with what the run has made for it: the grids of a training
// run, the selected records of a selection, the predictions of a test; the decision functions that a selection keeps
// are not in place yet.
struct Tlast_step {
  std::function<void()> work{};
  std::vector<Toutput_file*> outputs{};
};

// One model with its training data. Training divides the data into tasks and cells and searches the grid in each cell;
// a selection turns the best grid points into decision functions; a test lets these vote. Each stage hands over to the
// next in memory or through files, so that three processes can do the same as one object.
//
// The stored training run and the decision functions always belong to the object's present data and scaling: whatever
// changes those drops them. Calls may come in any order, but must not overlap.
class Tsvm_manager : private Tsvm_model {
 public:
  template <class Tentry>
  using Tper_cell = nimbar::Tper_cell<Tentry>;

  Tsvm_manager() = default;
  ~Tsvm_manager();
  Tsvm_manager(const Tsvm_manager&) = delete;
  Tsvm_manager& operator=(const Tsvm_manager&) = delete;

  // Drops the training run and the decision functions.
  void clear() { Tsvm_training_run::clear(); }
  // A borrowing set is copied; an owning one can be moved in.
  void load(Tdataset training_set);

  // A run that fails leaves the object and every file as they were. Its outputs change only once all its work is done
  // and each of them has been made in full beside its file; then the files take their places together, and the object
  // changes last. A training run replaces the model; a selection from files replaces the training run.
  void train(const Ttrain_control& control, Tsvm_full_train_info& info, const Tlast_step& last_step = {});
  void select(const Tselect_control& control, Tsvm_full_train_info& info, const Tlast_step& last_step = {});
  void test(const Tdataset& test_set, const Ttest_control& control, Tsvm_full_test_info& info,
            const Tlast_step& last_step = {});

  unsigned dim() const { return data.dim(); }
  unsigned size() const { return data.samples().size(); }
  unsigned decision_functions_size() const { return decision_function_manager.size(); }
  // One prediction slot per task, after a slot 0 for their combination unless the tasks are of type FULL_SET.
  unsigned number_of_all_tasks() const;

  // The tasks and cells of the decision functions or, while there are none, of the training run.
  const Tworking_set_manager& get_working_set_manager() const;
  const Tsvm_decision_function_manager& get_decision_function_manager() const { return decision_function_manager; }
  void replace_kernel_control(const Tkernel_control& kernel_control);

  // These have one entry per fold of each cell. There are grids only after a training run that has stored its logs, and
  // none for a cell without samples.
  const Tper_cell<std::vector<Tgrid>>& get_stored_grids() const { return stored_grids; }
  Tper_cell<std::vector<Tgrid::Tcube<Tsvm_train_val_info>>> get_list_of_train_info() const;
  const Tper_cell<std::vector<Tsvm_train_val_info>>& get_list_of_select_info() const { return list_of_select_info; }

  // Of the last test. All predictions stand in one row of slots per sample.
  std::span<const double> get_predictions() const { return predictions; }
  std::vector<double> get_predictions_for_task(unsigned slot) const;
  std::vector<double> get_predictions_for_test_sample(unsigned sample) const;

  const Tfull_run_info& get_run_info() const { return run_info; }
  void display_run_statistics() const;

  // The head of an auxiliary file: the settings, the scaling, and the tasks and cells of the training run.
  void write_train_aux_to_file(FILE* fp) const;
  void read_train_aux_from_file(FILE* fp);

  // Solution files are of type ".sol" or, with the training samples, ".fsol"; the name of the stream tells which.
  // Reading comes in two steps for callers who want the trailer too: the first changes nothing, the second cannot fail.
  // The first reads to the end of the file.
  Tstored_solution read_solution(FILE* fp) const;
  void adopt_solution(Tstored_solution&& solution) noexcept;
  void check_solution_can_be_written(const std::string& filename) const;
  // The own decision functions, and the trailer after them.
  void write_solution_file(const std::string& filename, const Tsolution_trailer& trailer) const;

  // Both steps at once. The object takes over the file's scaling and samples, whichever manager is filled.
  void read_decision_function_manager_from_file(FILE* fp, bool& samples_read);
  void read_decision_function_manager_from_file(Tsvm_decision_function_manager& manager, FILE* fp, bool& samples_read);
  void read_decision_function_manager_from_file(Tsvm_decision_function_manager& manager, const std::string& filename,
                                                double& seconds);
  void write_decision_function_manager_to_file(FILE* fp) const;
  void write_decision_function_manager_to_file(const Tsvm_decision_function_manager& manager, FILE* fp) const;
  void write_decision_function_manager_to_file(const Tsvm_decision_function_manager& manager,
                                               const std::string& filename, double& seconds) const;

 private:
  // A cell with the settings that are fitted to it.
  struct Tcell {
    unsigned task;
    unsigned number;
    Tdataset working_set{};
    Tcv_control cv_control{};
    Tsvm_solver_control solver_control{};
    Tparallel_control parallel_control{};
  };
  struct Tselection_run;
  // Made beside their names, for as long as the training run lasts.
  struct Ttraining_files {
    std::unique_ptr<Treplacing_file> aux;
    std::unique_ptr<Treplacing_file> log;
    std::unique_ptr<Treplacing_file> solutions;
    std::unique_ptr<Treplacing_file> summary_log;
  };

  void replace_data(Ttraining_data new_data);
  // What taking over other data needs, made where it may fail.
  Tstored_solution::Tnew_data prepare_for(const Ttraining_data& new_data) const;
  void take_data(Ttraining_data&& new_data, Tstored_solution::Tnew_data&& prepared) noexcept;
  static void describe_data(Tfull_run_info& run_info, const Ttraining_data& data, unsigned labels) noexcept;

  // Training, and the walk over the cells that a selection shares with it.
  void train_aside(const Ttrain_control& control, Tsvm_full_train_info& info, double start,
                   const Tlast_step& last_step);
  void divide_data();
  void train_cells(Tsvm_full_train_info& info, const Ttraining_files& files);
  void train_common(double& cell_assign_time, const std::function<void(Tcell&)>& work);
  Tcell prepare_cell(unsigned task, unsigned number, double& cell_assign_time) const;
  double spatial_scale_factor(const Tcell& cell, unsigned cell_dim) const;

  // Selection.
  void check_selection(const Tselect_control& control) const;
  Tsvm_model& model() { return *this; }
  Tsvm_model_basis& basis() { return *this; }
  void select_cells(Tselection_run& run);
  void open_run_files(Tselection_run& run);
  const std::vector<Tgrid>& get_train_controls(Tselection_run& run, Tcell& cell) const;
  void select_in_cell(Tselection_run& run, Tcell& cell);
  void count_boundary_hits(const Tcv_manager& cv_manager);
  void display_boundary_hits(unsigned folds) const;
  void build_decision_functions(Tselection_run& run, const Tcell& cell, const Tselection& selection) const;
  Tsvm_decision_function_manager collect_decision_functions(Tselection_run& run) const;
  std::unique_ptr<Treplacing_file> prepare_selected_solution_file(const Tselection_run& run,
                                                                  const Tsvm_decision_function_manager& selected) const;
  Tsvm_decision_function_manager functions_to_keep(const Tselection_run& run,
                                                   Tsvm_decision_function_manager selected) const;
  void record_times(const Tselection_run& run);
  void write_outputs(Tselection_run& run);

  // Testing.
  static Tpadded_array predict_in_chunks(Tsvm_decision_function_manager& manager, const Tscaling& scaling,
                                         const Tdataset& test_set, const Ttest_control& control,
                                         Tsvm_test_info& test_info, std::vector<Tsvm_train_val_info>* errors);
  static void record_test(Tfull_run_info& run_info, const Tsvm_test_info& test_info, const Tsvm_full_test_info& info);

  // Files.
  // The outputs of a run and those of the caller's last step.
  static void commit_outputs(std::vector<Toutput_file*> outputs, const Tlast_step& last_step);
  Ttraining_files start_run_files(double& file_time) const;
  void store_train_controls(const Ttraining_files& files, const Tfold_manager& fold_manager,
                            const std::vector<Tgrid>& grids, double& file_time) const;
  Tstored_solution read_solution(const std::string& filename, double& seconds) const;
  void adopt_solution(Tstored_solution&& solution, Tsvm_decision_function_manager& manager) noexcept;
  // Both write the whole file, which takes the place of the old one only once it is committed.
  void commit_solution_file(const Tsvm_decision_function_manager& manager, const std::string& filename,
                            const std::optional<Tsolution_trailer>& trailer, double& seconds) const;
  std::unique_ptr<Treplacing_file> prepare_solution_file(const Tsvm_decision_function_manager& manager,
                                                         const std::string& filename,
                                                         const std::optional<Tsolution_trailer>& trailer,
                                                         double& seconds) const;
  std::unique_ptr<Treplacing_file> prepare_appended_solution_file(const Tsvm_decision_function_manager& manager,
                                                                  const std::string& filename, double& seconds) const;

  Tpadded_array predictions;
  unsigned slots_of_predictions = 1;
};

}  // namespace nimbar
