/*
 * Keeps the decision functions in one flat vector, ordered by task, cell and fold, next to the
 * division and the training data that give the positions and support vectors their meaning.
 * Building, clearing and reading replace the whole content through `assign`, while replacing one
 * function or appending tasks edits it in place. Either way the new parts are checked before
 * members change, and `note_change` then drops whatever was derived from the old functions.
 * Writing and reading share one traversal, so the two orders cannot drift apart.
 */
#include "prediction/decision_function_manager.h"

#include <iterator>
#include <utility>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

// The samples themselves are not used: each index is only looked up, so that one outside the data
// meets the check in `sample`.
void check_support_vectors(const Tsvm_decision_function& function, const Tdataset& training_data) {
  for (const unsigned SV : function.support_vectors()) training_data.sample(SV);
}

// The division into tasks and cells is read against the training data that it was made for.
template <class Tdivision>
struct Tdivision_of {
  // Keeps references only, so it must not outlive the division and the data. The division is const
  // when a manager is written.
  Tdivision_of(Tdivision& read_or_written, const Tdataset& data) : division(read_or_written), training_data(data) {}

  Tdivision& division;
  const Tdataset& training_data;

  void write_to_file(FILE* fp) const { division.write_to_file(fp); }
  // Can be const although it fills the division, because only the referenced object changes.
  void read_from_file(FILE* fp) const { division.read_from_file(fp, training_data); }
};

// The number of folds, the division, and then the functions, task by task, cell by cell and fold by fold.
template <class Tfolds, class Tdivision, class Tfunctions, class Visit>
void visit_record(Tfolds& folds, Tdivision& division, Tfunctions& functions, const Tdataset& training_data,
                  Visit visit) {
  // Must come first: when reading, this call fills in the folds and the division from which the
  // next line computes the number of functions.
  visit(folds, Tdivision_of{division, training_data});
  const std::size_t count = std::size_t{folds} * division.total_number_of_working_sets();
  for (std::size_t k = 0; k < count; k++) visit(element_at(functions, k));
}

}  // namespace

Tdecision_function_manager::~Tdecision_function_manager() {
  flush_info(5, "\nDestroying an object of type Tdecision_function_manager of size %d ...", size());
  // Cleared by hand, so that the functions are gone before the closing message; the other members
  // are destroyed after it.
  decision_functions.clear();
  flush_info(5, "\nTdecision_function_manager destroyed.");
}

void Tdecision_function_manager::construct(const Tworking_set_manager& division, const Tdataset& training_data,
                                           unsigned folds) {
  const std::size_t functions = std::size_t{folds} * division.total_number_of_working_sets();
  // The index of a function follows from its place, so the vector has its full size from the
  // start: 4 working sets with 5 folds give 20 functions.
  assign(division, training_data, folds, std::vector<Tsvm_decision_function>(functions));
}

void Tdecision_function_manager::clear() { assign({}, {}, 0, {}); }

void Tdecision_function_manager::assign(Tworking_set_manager division, const Tdataset& training_data, unsigned folds,
                                        std::vector<Tsvm_decision_function> functions) {
  // Computed before any member changes, so that a failure here leaves the manager as it was.
  std::vector<int> labels = training_data.class_labels();
  training_set = training_data;
  training_labels = std::move(labels);
  working_set_manager = std::move(division);
  number_of_folds_ = folds;
  decision_functions = std::move(functions);
  clear_internal();
  note_change();
}

// Every change of the functions has to end here: the weights are marked as outdated, the task
// labels are emptied until a vote needs them again, and the last run is discarded.
void Tdecision_function_manager::note_change() {
  weights_dirty = true;
  task_labels.clear();
  end_run();
}

void Tdecision_function_manager::end_run() {
  if (!test_set.empty()) test_set.clear();
  predictions = {};
  ties.clear();
}

unsigned Tdecision_function_manager::number_of_all_tasks() const {
  const unsigned tasks = working_set_manager.number_of_tasks();
  // The slot after that of the last task. Three tasks give 3 slots if tasks start at slot 0, and 4
  // if they start at slot 1. Without tasks, `tasks - 1` would wrap around.
  return tasks == 0 ? 0 : slot_of(tasks - 1) + 1;
}

void Tdecision_function_manager::check_cell(unsigned task, unsigned cell) const {
  // The task is tested first, since the number of cells is asked for this task.
  if (task >= working_set_manager.number_of_tasks())
    flush_exit(ERROR_DATA_STRUCTURE, "Tried to access task %d in a decision_function_manager that only has %d tasks.",
               task, working_set_manager.number_of_tasks());
  if (cell >= working_set_manager.number_of_cells(task))
    flush_exit(ERROR_DATA_STRUCTURE,
               "Tried to access cell %d in task %d in a decision_function_manager that only has %d cells.", cell, task,
               working_set_manager.number_of_cells(task));
}

std::size_t Tdecision_function_manager::first_function_of(unsigned task, unsigned cell) const {
  // The folds of a cell lie side by side: with 5 folds, working set 3 owns the functions 15 to 19.
  return std::size_t{number_of_folds_} * working_set_manager.working_set_number(task, cell);
}

const Tsvm_decision_function& Tdecision_function_manager::get_decision_function(unsigned task, unsigned cell,
                                                                                unsigned fold) const {
  check_cell(task, cell);
  // A fold that is too large could still hit a valid index, but of another cell: with 5 folds,
  // fold 5 of working set 0 is fold 0 of working set 1.
  if (fold >= number_of_folds_)
    flush_exit(ERROR_DATA_STRUCTURE, "Tried to access fold %d in a decision_function_manager that only has %d folds.",
               fold, number_of_folds_);
  return decision_functions[first_function_of(task, cell) + fold];
}

void Tdecision_function_manager::replace_decision_function(unsigned task, unsigned cell, unsigned fold,
                                                           Tsvm_decision_function function) {
  if (decision_functions.empty())
    flush_exit(ERROR_DATA_STRUCTURE, "Trying to replace a decision function in an empty decision function manager.");
  if (fold >= number_of_folds_)
    flush_exit(
        ERROR_DATA_STRUCTURE,
        "Trying to replace a decision function of fold %d in decision_function_manager, which only has %d folds.", fold,
        number_of_folds_);
  // Has to precede the move below, which gives up the contents of `function`.
  check_support_vectors(function, training_set);

  decision_functions[first_function_of(task, cell) + fold] = std::move(function);
  note_change();
}

void Tdecision_function_manager::push_back(const Tdecision_function_manager& other) {
  if (decision_functions.empty()) {
    // An empty manager has nothing to match, so it takes over the training data and the number of
    // folds as well.
    assign(other.working_set_manager, other.training_set, other.number_of_folds_, other.decision_functions);
    return;
  }
  if (other.decision_functions.empty())
    flush_exit(ERROR_DATA_STRUCTURE,
               "Trying to push empty decision_function_manager into a decision_function_manager.");
  const unsigned working_sets = other.working_set_manager.total_number_of_working_sets();
  if (other.size() % working_sets != 0)
    flush_exit(ERROR_DATA_STRUCTURE,
               "Trying to push %d decision functions for %d working sets to decision_function_manager.", other.size(),
               working_sets);
  // One number of folds serves all working sets in `first_function_of`, so a mixture could not be
  // indexed.
  if (other.number_of_folds_ != number_of_folds_)
    flush_exit(ERROR_DATA_STRUCTURE,
               "Trying to push decision functions with %d folds to decision_function_manager having %d folds.",
               other.number_of_folds_, number_of_folds_);
  // The type of the first tasks decides how all tasks vote, and which prediction slots there are.
  const Tworking_set_control& ours = working_set_manager.get_working_set_control();
  const Tworking_set_control& theirs = other.working_set_manager.get_working_set_control();
  if (ours.working_set_selection != theirs.working_set_selection || ours.classification != theirs.classification)
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to push decision functions of another type of tasks to decision_function_manager.");

  // The division and the functions are prepared as copies, and the members stay untouched until
  // all checks have passed.
  Tworking_set_manager division = working_set_manager;
  division.push_back(other.working_set_manager);
  std::vector<Tsvm_decision_function> added = other.decision_functions;
  // From now on the indices refer to the training data of this manager, so they are checked
  // against it and not against that of `other`.
  for (const Tsvm_decision_function& function : added) check_support_vectors(function, training_set);

  // Appending at the end keeps the positions of the present functions, and matches the division,
  // to which the new tasks were appended too.
  decision_functions.insert(decision_functions.end(), std::move_iterator(added.begin()),
                            std::move_iterator(added.end()));
  working_set_manager = std::move(division);
  note_change();
  check_integrity();
}

void Tdecision_function_manager::check_integrity() const {
  const unsigned expected = working_set_manager.total_number_of_working_sets() * number_of_folds_;
  if (size() != expected)
    flush_exit(ERROR_DATA_STRUCTURE,
               "Tdecision_function_manager lost its integrity:\nIt has %d decision functions, but it should have %d.",
               size(), expected);
}

void Tdecision_function_manager::write_to_file(FILE* fp) const {
  if (decision_functions.empty())
    flush_exit(ERROR_DATA_STRUCTURE, "Trying to write empty decision function manager to file.");
  visit_record(number_of_folds_, working_set_manager, decision_functions, training_set, Trecord_writer{fp});
}

void Tdecision_function_manager::read_from_file(FILE* fp, const Tdataset& training_data) {
  // Everything is read into locals, so a record that is refused does not disturb the present
  // content.
  unsigned folds = 0;
  Tworking_set_manager division;
  std::vector<Tsvm_decision_function> functions;
  visit_record(folds, division, functions, training_data, Trecord_reader{fp});
  check_file_content(folds > 0, fp);
  // The reader checks each function, but knows nothing of the training data that it refers to.
  for (const Tsvm_decision_function& function : functions)
    for (const unsigned SV : function.support_vectors()) check_file_content(SV < training_data.size(), fp);
  assign(std::move(division), training_data, folds, std::move(functions));
}

}  // namespace nimbar
