/*
 * Puts new training data into a model and drops whatever was trained on the old data, and answers
 * questions about the tasks, slots and records the model holds. New data go through two stages:
 * prepare_for makes everything that may fail, then the noexcept take_data moves it into place.
 * Adopting a solution file with other data ends in the same take_data, so both ways leave the same
 * state behind.
 */
#include "prediction/svm_manager.h"

#include <utility>

#include "foundation/console.h"

namespace nimbar {

Tsvm_manager::~Tsvm_manager() {
  flush_info(5, "\nDestroying an object of type Tsvm_manager ...");
  clear();
  flush_info(5, "\nTsvm_manager destroyed.");
}

Tsvm_training_run Tsvm_training_run::untrained() const {
  Tsvm_training_run run;
  run.working_set_manager = working_set_manager.without_tasks();
  return run;
}

// The copy of the basis and the untrained run are made first, because making them may fail and
// because both read members that the move into aside empties. From there on only moves remain.
void Tsvm_model::set_aside(Tsvm_model& aside) {
  Tsvm_model_basis basis = *this;
  Tsvm_training_run none = untrained();
  aside = std::move(*this);
  static_cast<Tsvm_model_basis&>(*this) = std::move(basis);
  static_cast<Tsvm_training_run&>(*this) = std::move(none);
}

void Tsvm_manager::load(Tdataset training_set) {
  if (!training_set.owns_samples())
    flush_info(5, "\nCopying an object of type Tdataset of size %d.", training_set.size());
  training_set.enforce_ownership();
  // Has to come before replace_data, which writes the label count, dimension and size of the new
  // data into run_info.
  run_info.clear();
  replace_data(Ttraining_data(std::move(training_set)));
}

// A failure changes nothing.
void Tsvm_manager::replace_data(Ttraining_data new_data) {
  Tstored_solution::Tnew_data prepared = prepare_for(new_data);
  take_data(std::move(new_data), std::move(prepared));
}

Tstored_solution::Tnew_data Tsvm_manager::prepare_for(const Ttraining_data& new_data) const {
  return {.untrained = untrained(),
          .number_of_labels = static_cast<unsigned>(new_data.samples().class_labels().size())};
}

void Tsvm_manager::take_data(Ttraining_data&& new_data, Tstored_solution::Tnew_data&& prepared) noexcept {
  // Reads new_data, so it must run before the move into data below.
  describe_data(run_info, new_data, prepared.number_of_labels);
  static_cast<Tsvm_training_run&>(*this) = std::move(prepared.untrained);
  data = std::move(new_data);
}

// Sets these three fields only; the other statistics stay unless the caller clears them, as load
// does.
void Tsvm_manager::describe_data(Tfull_run_info& run_info, const Ttraining_data& data, unsigned labels) noexcept {
  run_info.number_of_labels = labels;
  run_info.data_dim = data.dim();
  run_info.training_set_size = data.samples().size();
}

// The two divisions can differ: adopting a solution on the same data replaces the decision
// functions but leaves the division of the training run.
const Tworking_set_manager& Tsvm_manager::get_working_set_manager() const {
  return decision_functions_size() > 0 ? decision_function_manager.get_working_set_manager() : working_set_manager;
}

unsigned Tsvm_manager::number_of_all_tasks() const {
  const Tworking_set_manager& division = get_working_set_manager();
  // With three tasks, a first slot of 1 gives 4 slots, and a first slot of 0 gives 3.
  return division.get_working_set_control().first_slot_of_tasks() + division.number_of_tasks();
}

void Tsvm_manager::replace_kernel_control(const Tkernel_control& kernel_control) {
  train_control.solver_control.validation_kernel_control = kernel_control;
  train_control.solver_control.training_kernel_control = kernel_control;
  decision_function_manager.replace_kernel_control(kernel_control);
}

auto Tsvm_manager::get_list_of_train_info() const -> Tper_cell<std::vector<Tgrid::Tcube<Tsvm_train_val_info>>> {
  Tper_cell<std::vector<Tgrid::Tcube<Tsvm_train_val_info>>> records;
  for (const auto& cells : stored_grids) {
    auto& records_of_task = records.emplace_back();
    for (const std::vector<Tgrid>& grids : cells) {
      // Added even for a cell without grids, so that the indices [task][cell][fold] match those of
      // stored_grids.
      auto& records_of_cell = records_of_task.emplace_back();
      for (const Tgrid& grid : grids) records_of_cell.push_back(grid.train_val_infos);
    }
  }
  return records;
}

void Tsvm_manager::display_run_statistics() const {
  flush_info(1, "\n\n%s", run_info.displaystring_pre_train().c_str());
  flush_info(1, "\n%s\n", run_info.displaystring_post_train().c_str());
  flush_info(1, "\n%s\n", run_info.displaystring_post_select().c_str());
  flush_info(1, "\n%s\n", run_info.displaystring_post_test().c_str());
}

}  // namespace nimbar
