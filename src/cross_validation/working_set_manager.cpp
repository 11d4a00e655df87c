// The tasks of a working-set manager: which samples they hold, how they are counted, and their labels.

#include "cross_validation/working_set_manager.h"

#include <utility>

#include "foundation/console.h"
#include "foundation/random.h"

namespace nimbar {

namespace {

std::vector<int> classes_of_classification_task(const Tdataset& data) {
  std::vector<int> labels = data.class_labels();
  if (labels.empty())
    flush_exit(ERROR_DATA_STRUCTURE,
               "Working set manager cannot push a new working set for classification\nat its back that has no labels.");
  return labels;
}

// Gives the samples with this label the sign, and all others its opposite.
void relabel(Tdataset& data, int label, double sign) {
  // The data must own its samples before their labels change, so that a dataset sharing them keeps
  // its labels.
  data.enforce_ownership();
  // Each label is read before it is overwritten, so one pass is enough. With label 3 and sign -1,
  // the labels 3, 5, 3 become -1, 1, -1.
  for (unsigned i = 0; i < data.size(); i++) data.set_label_of_sample(i, data[i].label == label ? sign : -sign);
}

}  // namespace

void Tworking_set_manager::clear() { *this = without_tasks(); }

// Takes over the settings alone; the dataset, the tasks and their numbering start anew.
Tworking_set_manager Tworking_set_manager::without_tasks() const {
  Tworking_set_manager empty;
  empty.working_set_control = working_set_control;
  return empty;
}

void Tworking_set_manager::assign(const Tworking_set_control& control, const Tdataset& data) {
  // Read before the settings are overwritten, since `control` may refer to this manager's own,
  // whose count is reset below.
  const unsigned draws = control.number_of_tasks;
  clear();
  // Comes before the check of the method, which looks at the classes of the loaded data.
  load_dataset(data, false);
  working_set_control = control;
  // On input this was the number of draws; from here on it counts the tasks built, and push_back
  // updates it.
  working_set_control.number_of_tasks = 0;
  working_set_control.check_partition_method();
  // May change the selection, so it has to run before the switch.
  check_working_set_method();

  const Tsubset_info all_samples = id_permutation(data.size());
  switch (working_set_control.working_set_selection) {
    case FULL_SET:
      push_back(all_samples);
      break;
    case MULTI_CLASS_ALL_VS_ALL:
    case MULTI_CLASS_ONE_VS_ALL:
      push_back_tasks_of_classes();
      break;
    case BOOT_STRAP:
      // The draws share one seed, so the index is passed along to tell them apart.
      for (unsigned i = 0; i < draws; i++)
        push_back(random_multiset(all_samples, control.bootstrap_size, control.random_seed, i));
      break;
  }
}

void Tworking_set_manager::load_dataset(const Tdataset& data, bool rebuild_centres) {
  if (data.empty()) flush_exit(ERROR_DATA_STRUCTURE, "Trying to load an empty dataset into a working_set_manager.");
  dataset = std::make_shared<const Tdataset>(data);
  if (!rebuild_centres) return;

  // Tasks are const and may be shared with a manager they were appended to. Each is therefore
  // copied, attached to the new data and swapped in, while other managers keep the old one.
  for (std::shared_ptr<const Ttask>& task : tasks) {
    auto rebuilt = std::make_shared<Ttask>(*task);
    attach_to_dataset(*rebuilt);
    task = std::move(rebuilt);
  }
}

void Tworking_set_manager::check_data_have_classes() const {
  if (working_set_control.classification && dataset->class_labels().empty())
    flush_exit(ERROR_DATA_MISMATCH,
               "You have chosen a classification method but the data does not have integer labels.");
}

// Two classes make one binary task, and more classes need a multi-class type.
void Tworking_set_manager::check_working_set_method() {
  if (!working_set_control.classification) return;

  check_data_have_classes();
  // With two classes a multi-class type becomes FULL_SET, while BOOT_STRAP stays. With three, both
  // FULL_SET and BOOT_STRAP become all-vs-all.
  const std::size_t classes = dataset->class_labels().size();
  if (classes <= 2 && working_set_control.is_multi_class()) {
    working_set_control.working_set_selection = FULL_SET;
    flush_warn(2, "Changing to binary classification since dataset contains only 2 labels.\n");
  } else if (classes > 2 && !working_set_control.is_multi_class()) {
    working_set_control.working_set_selection = MULTI_CLASS_ALL_VS_ALL;
    flush_warn(
        2,
        "Changing to AvA since data set contains more than 2 labels and multiclass method has not been specified.\n");
  }
}

// A single class 4 becomes 4, 4, so that the relabelling can read a second label.
std::vector<int> Tworking_set_manager::named_labels(std::vector<int> classes) {
  if (classes.size() == 1) classes.push_back(classes.front());
  return classes;
}

// The numbers are positions in the list of class labels. Three classes give {0,1}, {0,2}, {1,2}
// for all-vs-all and {0,1,2}, {1,0,2}, {2,0,1} for one-vs-all, with a task's own class first.
// Other types give no tasks.
std::vector<std::vector<unsigned>> Tworking_set_manager::classes_of_tasks(unsigned type, unsigned classes) {
  std::vector<std::vector<unsigned>> tasks;
  if (type == MULTI_CLASS_ALL_VS_ALL)
    for (unsigned first = 0; first < classes; first++)
      for (unsigned second = first + 1; second < classes; second++) tasks.push_back({first, second});
  if (type == MULTI_CLASS_ONE_VS_ALL)
    for (unsigned own = 0; own < classes; own++) {
      std::vector<unsigned>& members = tasks.emplace_back(1, own);
      for (unsigned other = 0; other < classes; other++)
        if (other != own) members.push_back(other);
    }
  return tasks;
}

// Entry i belongs to the i-th class label, which is the numbering that classes_of_tasks uses.
std::vector<Tsubset_info> Tworking_set_manager::members_of_classes(const Tdataset& data) {
  std::vector<Tsubset_info> members;
  for (const int label : data.class_labels()) members.push_back(data.create_subset_info_with_label(label));
  return members;
}

Tsubset_info Tworking_set_manager::working_set_of_classes(const std::vector<Tsubset_info>& members,
                                                          const std::vector<unsigned>& classes) {
  Tsubset_info working_set;
  // The samples stay grouped by class in the order of `classes`, and are not sorted by their
  // numbers.
  for (const unsigned own : classes) working_set.insert(working_set.end(), members[own].begin(), members[own].end());
  return working_set;
}

void Tworking_set_manager::push_back_tasks_of_classes() {
  const std::vector<Tsubset_info> members = members_of_classes(*dataset);
  for (const std::vector<unsigned>& classes :
       classes_of_tasks(working_set_control.working_set_selection, members.size()))
    push_back(working_set_of_classes(members, classes));
}

void Tworking_set_manager::push_back(const Tsubset_info& working_set) {
  // A working set is a list of positions in the dataset, so it means nothing until one is loaded.
  if (dataset == nullptr)
    flush_exit(
        ERROR_DATA_STRUCTURE,
        "Working set manager cannot push a new working set at its back without\n       having loaded a data set.");

  const Tdataset data = dataset->subset(working_set);
  auto task = std::make_shared<Ttask>();
  task->working_set = working_set;
  // The labels come from the task's own samples, not from the whole dataset. A bootstrap draw that
  // misses one of two classes thus names the other one twice.
  if (working_set_control.classification) task->labels = named_labels(classes_of_classification_task(data));
  // The cells must be there before the numbering below, which counts them and adds up their sizes.
  assign_cell(data, *task);

  tasks.push_back(std::move(task));
  compute_working_set_numbers();
  working_set_control.number_of_tasks = number_of_tasks();
}

void Tworking_set_manager::push_back(const Tworking_set_manager& other) {
  // Without tasks there is nothing to match, so the other manager is taken over whole, with its
  // settings.
  if (tasks.empty()) return copy(other);
  check_appendable(other);

  // The other manager may be this one.
  for (unsigned t = 0, count = other.number_of_tasks(); t < count; t++) {
    // Holds a pointer of its own, since appending to the list that it came from may move the
    // entries. The count is fixed beforehand for the same reason: a manager appended to itself
    // would otherwise never reach its end.
    std::shared_ptr<const Ttask> task = other.tasks[t];
    if (other.working_set_control.classification && !working_set_control.classification) {
      // The task may still belong to the other manager, so the labels are cleared in a copy.
      auto unlabelled = std::make_shared<Ttask>(*task);
      unlabelled->labels.clear();
      task = std::move(unlabelled);
    }
    tasks.push_back(std::move(task));
  }
  compute_working_set_numbers();
}

void Tworking_set_manager::check_appendable(const Tworking_set_manager& other) const {
  // Equal pointers settle the matter at once; the samples are compared only if the managers hold
  // separate datasets.
  if (dataset != other.dataset && (other.dataset == nullptr || *dataset != *other.dataset))
    flush_exit(ERROR_DATA_MISMATCH, "Trying to combine two working set managers that have different data sets.");
  // A manager without tasks adds nothing, so its partition method and type need not match.
  if (other.tasks.empty()) return;

  if (routing() != other.routing())
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to combine two working set managers that have different partition methods.");

  // The tasks of a multi-class type come in rounds over the classes, which tasks of another type would break.
  const Tworking_set_control& ours = working_set_control;
  const Tworking_set_control& theirs = other.working_set_control;
  const bool is_same_type = ours.working_set_selection == theirs.working_set_selection;
  // Tasks without labels cannot join a classification manager, for its relabelling reads them. The
  // reverse is allowed, since push_back then drops the labels.
  if ((ours.classification && !theirs.classification) || (ours.is_multi_class() && !is_same_type))
    flush_exit(ERROR_DATA_MISMATCH, "Trying to combine two working set managers that have different types of tasks.");
}

// Extends the numbering to the tasks that were appended since the last call.
void Tworking_set_manager::compute_working_set_numbers() {
  // Starts at the first task without a number, so that no cell is added to the total size twice.
  // Tasks with 3, 2 and 4 cells get the first numbers 0, 3 and 5.
  for (unsigned t = first_working_set_numbers.size(); t < number_of_tasks(); t++) {
    first_working_set_numbers.push_back(t == 0 ? 0 : first_working_set_numbers.back() + number_of_cells(t - 1));
    for (const Tsubset_info& cell : tasks[t]->cells) total_size_of_cells += cell.size();
  }
}

// The arguments count from 0, the message from 1.
void Tworking_set_manager::announce_cell(unsigned level, unsigned task, unsigned cell) const {
  flush_info(level, "\n\nConsidering cell %u out of %u for task %d out of %d.", cell + 1, number_of_cells(task),
             task + 1, number_of_tasks());
}

void Tworking_set_manager::check_task(unsigned task) const {
  if (task >= number_of_tasks())
    flush_exit(ERROR_DATA_STRUCTURE, "Tried to access task %d in a working_set_manager that only has %d tasks.", task,
               number_of_tasks());
}

void Tworking_set_manager::check_cell(unsigned task, unsigned cell) const {
  if (cell >= number_of_cells(task))
    flush_exit(ERROR_DATA_STRUCTURE,
               "Tried to access cell %d of task %d in a working_set_manager that only has %d cells.", cell, task,
               number_of_cells(task));
}

const Tworking_set_manager::Ttask& Tworking_set_manager::task_at(unsigned task) const {
  check_task(task);
  return *tasks[task];
}

// Numbers run through all cells task by task. If the tasks begin at 0, 3 and 5, cell 1 of task 2
// has number 6.
unsigned Tworking_set_manager::working_set_number(unsigned task, unsigned cell) const {
  check_cell(task, cell);
  return first_working_set_numbers[task] + cell;
}

// One more than the number of the very last cell: with 3, 2 and 4 cells this is 5 + 3 + 1 = 9.
// There must be a task, since `last` would otherwise wrap around to the largest unsigned value.
unsigned Tworking_set_manager::total_number_of_working_sets() const {
  const unsigned last = number_of_tasks() - 1;
  return working_set_number(last, number_of_cells(last) - 1) + 1;
}

const Tsubset_info& Tworking_set_manager::working_set_of_cell(unsigned task, unsigned cell) const {
  check_cell(task, cell);
  return tasks[task]->cells[cell];
}

double Tworking_set_manager::get_squared_radius_of_cell(unsigned task, unsigned cell) const {
  check_cell(task, cell);
  // A squared radius is never negative, so -1 marks a task whose cells have none.
  return tasks[task]->squared_radii.empty() ? -1.0 : tasks[task]->squared_radii[cell];
}

void Tworking_set_manager::build_working_set(Tdataset& working_set, unsigned task, unsigned cell) const {
  const Tsubset_info& members = working_set_of_cell(task, cell);
  // Every position is checked before the subset is taken from them.
  for (const unsigned member : members) dataset->check_position(member);
  working_set = dataset->subset(members);
  // Only the subset handed out is relabelled; the dataset keeps its labels for the other tasks.
  change_label_for_classification(working_set, task);
}

void Tworking_set_manager::change_label_for_classification(Tdataset& data, unsigned task) const {
  const std::vector<int>& labels = get_labels_of_task(task);
  if (!working_set_control.classification) return;

  // With three labels, tasks 1 and 4 both take labels[1] as their own class, since 4 % 3 = 1.
  if (working_set_control.working_set_selection == MULTI_CLASS_ONE_VS_ALL) {
    // The tasks of an appended manager go through the classes once more.
    const int own = labels[task % labels.size()];
    flush_info(1, "\nChanging label %d and %zu other labels to 1 and -1 for multi-class type OvA.", own,
               labels.size() - 1);
    relabel(data, own, 1.0);
    data.store_original_labels();  // after relabelling, since it needs at most two labels
    return;
  }

  // These tasks have at most two labels, so the originals can be stored before they are replaced.
  data.store_original_labels();
  if (working_set_control.working_set_selection == MULTI_CLASS_ALL_VS_ALL) {
    flush_info(1, "\nChanging labels %d and %d to -1 and 1 for multi-class type AvA.", labels[0], labels[1]);
    // The first label becomes -1 and the other 1: labels 2 and 7 turn into -1 and 1.
    relabel(data, labels[0], -1.0);
  } else if (labels[0] != -1 || labels[1] != 1) {
    flush_info(1, "\nChanging labels %d and %d to -1 and 1 for binary classification.", labels[0], labels[1]);
    // A task whose samples all have class 4 carries the labels 4 and 4, so all of them become -1.
    // Labels that are already -1 and 1 do not come here.
    relabel(data, labels[0], -1.0);
  }
}

}  // namespace nimbar
