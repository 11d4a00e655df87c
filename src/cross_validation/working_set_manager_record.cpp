// The record of a working-set manager: the settings, two flags that follow from them, and then the working sets of all
// tasks, the cells of all tasks, and so on for covers, radii, trees and labels.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "cross_validation/working_set_manager.h"
#include "foundation/data/distances.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"
#include "foundation/random.h"

namespace nimbar {

namespace {

// The radii of small cells keep all their digits.
// The radii decide the gammas of the cells, which a selection from files computes again.
constexpr Tnumber_form number_form = exact_form;

// A value that the record repeats. The reader knows it already, and refuses any other.
template <class Tvalue>
struct Tknown {
  Tvalue value;

  void write_to_file(FILE* fp) const { file_write(fp, value); }
  void read_from_file(FILE* fp) const {
    Tvalue stored{};
    file_read(fp, stored);
    check_file_content(stored == value, fp);
  }
};

// One field of every task, laid out as a vector of them.
template <class Ttasks, class Tfield, class Visit>
void visit_list(const Ttasks& tasks, Tfield field, Visit visit) {
  const Tknown<unsigned> count{static_cast<unsigned>(tasks.size())};
  visit(count, line_end);
  for (const auto& task : tasks) visit((*task).*field);
  if (!tasks.empty()) visit(line_end);
}

// "-1, 1"
std::string listed(const std::vector<int>& labels) {
  std::string list;
  for (const int label : labels) list += (list.empty() ? "" : ", ") + std::to_string(label);
  return list;
}

}  // namespace

template <class Ttasks, class Visit>
void Tworking_set_manager::visit_tasks(Ttasks& tasks, bool classification, Visit visit) {
  unsigned count = static_cast<unsigned>(tasks.size());
  visit(count, line_end);
  for (std::size_t t = 0; t < count; t++) {
    auto& task = element_at(tasks, t);
    if constexpr (!std::is_const_v<Ttasks>) {
      if (task == nullptr) task = std::make_shared<Ttask>();
    }
    visit(task->working_set);
  }
  if (count > 0) visit(line_end);
  visit_list(tasks, &Ttask::cells, visit);
  visit_list(tasks, &Ttask::cover, visit);

  visit(Tknown<unsigned>{count});
  for (const auto& task : tasks) visit(task->squared_radii);
  for (const auto& task : tasks) visit(task->tree);
  if (classification)
    for (const auto& task : tasks) visit(task->labels);
}

void Tworking_set_manager::write_to_file(FILE* fp) const {
  const Trecord_writer write{fp, number_form};
  write(working_set_control, cells_are_partition(), is_tree_based());
  visit_tasks(tasks, working_set_control.classification, write);
}

void Tworking_set_manager::read_from_file(FILE* fp, const Tdataset& data) {
  Tworking_set_manager stored = *this;
  stored.clear();
  stored.load_dataset(data, false);

  bool cells_form_partition = false;
  bool tree_based = false;
  Trecord_reader{fp, number_form}(stored.working_set_control, cells_form_partition, tree_based);
  stored.check_data_have_classes();
  stored.read_tasks(fp);
  check_file_content(cells_form_partition == stored.cells_are_partition() && tree_based == stored.is_tree_based(), fp);
  stored.check_tasks_fit_type(fp);

  stored.partition_time = partition_time;
  stored.cell_assign_time = cell_assign_time;
  *this = std::move(stored);
}

// A task is checked against the settings and the data, which the reader does not know.
void Tworking_set_manager::read_tasks(FILE* fp) {
  std::vector<std::shared_ptr<Ttask>> stored;
  visit_tasks(stored, working_set_control.classification, Trecord_reader{fp, number_form});
  check_data_have_classes_of(stored, fp);

  for (const std::shared_ptr<Ttask>& task : stored) {
    check_file_content(has_fitting_lists(*task), fp);
    attach_to_dataset(*task);
    check_file_content(has_cells_of_working_set(*task), fp);
    if (routing() == Trouting::to_regions) restore_region_radii(*task);
    tasks.push_back(task);
  }
  compute_working_set_numbers();
}

// Data of other classes than the file was made for, such as the same samples with 0 and 1 in place of -1 and 1, is a
// mismatch rather than a corrupted file, and is said before the checks that would find the file corrupted. A single
// task, and the tasks of a multi-class type, name every class of the data; draws only those that they have drawn.
// Lists of labels that no task could name are left to those checks.
void Tworking_set_manager::check_data_have_classes_of(const std::vector<std::shared_ptr<Ttask>>& stored,
                                                      FILE* fp) const {
  const auto names_a_pair = [](const auto& task) { return task->labels.size() == 2; };
  if (!working_set_control.classification || stored.empty() || !std::ranges::all_of(stored, names_a_pair)) return;
  // A single task that lacks samples of the data, or a task of a multi-class type that names one class, is damaged,
  // whatever classes it names.
  const unsigned type = working_set_control.working_set_selection;
  const auto names_two_classes = [](const auto& task) { return task->labels[0] != task->labels[1]; };
  if (type == FULL_SET && stored.front()->working_set.size() != dataset->size()) return;
  if (type != FULL_SET && type != BOOT_STRAP && !std::ranges::all_of(stored, names_two_classes)) return;
  std::vector<int> named;
  for (const auto& task : stored) named.insert(named.end(), task->labels.begin(), task->labels.end());
  std::ranges::sort(named);
  named.erase(std::unique(named.begin(), named.end()), named.end());

  const std::vector<int> classes = dataset->class_labels();
  const bool drawn = working_set_control.working_set_selection == BOOT_STRAP;
  if (drawn ? std::ranges::includes(classes, named) : named == classes) return;
  flush_exit(ERROR_DATA_MISMATCH,
             "Trying to read the tasks of file '%s', which separate the classes %s, for data with the classes %s.",
             get_filename_of_fp(fp).c_str(), listed(named).c_str(), listed(classes).c_str());
}

bool Tworking_set_manager::has_fitting_lists(const Ttask& task) const {
  const std::size_t cells = task.cells.size();
  const std::size_t radii = task.squared_radii.size();
  if (cells == 0 || !std::ranges::all_of(task.squared_radii, is_squared_distance)) return false;

  if (routing() == Trouting::down_the_tree)
    return task.cover.empty() && radii == cells && task.tree.squared_radii_of_cells() == task.squared_radii;
  if (!task.tree.empty()) return false;
  if (routing() == Trouting::to_all_cells) return task.cover == Tsubset_info{0} && radii == 0;
  return task.cover.size() == cells && (radii == cells || (radii == 0 && routing() == Trouting::to_nearest_centre));
}

// The cells of a task list its samples in the order of its working set, which is ascending for a single task only: a
// task of classes lists one class after the other, and a bootstrap draw lists its samples as they were drawn, some more
// than once. Together the cells of a partition hold each entry of the working set once, and regions each sample.
bool Tworking_set_manager::has_cells_of_working_set(const Ttask& task) const {
  std::vector<std::pair<unsigned, unsigned>> entries;  // each sample with its place in the working set
  for (unsigned place = 0; place < task.working_set.size(); place++)
    entries.emplace_back(task.working_set[place], place);
  std::ranges::sort(entries);
  const auto keeps_the_order = [&](const Tsubset_info& cell) {
    unsigned next_place = 0;
    for (const unsigned member : cell) {
      const auto entry = std::ranges::lower_bound(entries, std::pair(member, next_place));
      if (entry == entries.end() || entry->first != member) return false;
      next_place = entry->second + 1;
    }
    return true;
  };
  if (!std::ranges::all_of(task.cells, keeps_the_order)) return false;

  Tsubset_info members;
  for (const Tsubset_info& cell : task.cells) members.insert(members.end(), cell.begin(), cell.end());
  Tsubset_info samples = task.working_set;
  std::ranges::sort(members);
  std::ranges::sort(samples);
  if (routing() != Trouting::to_regions) return members == samples;
  members.erase(std::unique(members.begin(), members.end()), members.end());
  samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
  return members == samples;
}

// A task separates the classes of its samples, which a classification task names, a single class twice. A type makes
// its tasks of the classes of the data: a multi-class type one for each pair or for each class against the rest, once
// more for each manager that was appended, with the members of its classes one class after the other; the other types
// single tasks or bootstrap draws, which in classification see at most two classes. Votes go by these classes, so tasks
// that contradict their type would give wrong predictions. Managers of any type may be appended to a single task or to
// draws, but the first task is the type's own: a single task holds every sample in order, and a draw as many samples as
// the settings say.
void Tworking_set_manager::check_tasks_fit_type(FILE* fp) const {
  const std::vector<int> classes = dataset->class_labels();
  std::vector<std::vector<int>> separated;
  for (const auto& task : tasks)
    separated.push_back(classes.empty() ? std::vector<int>() : dataset->subset(task->working_set).class_labels());

  const Tworking_set_control& control = working_set_control;
  if (!tasks.empty() && control.working_set_selection == FULL_SET)
    check_file_content(tasks.front()->working_set == id_permutation(dataset->size()), fp);
  if (!tasks.empty() && control.working_set_selection == BOOT_STRAP)
    check_file_content(tasks.front()->working_set.size() == control.bootstrap_size, fp);
  if (control.classification) {
    check_file_content(tasks.empty() || control.is_multi_class() == (classes.size() > 2), fp);
    for (unsigned t = 0; t < tasks.size(); t++)
      check_file_content(!separated[t].empty() && tasks[t]->labels == named_labels(separated[t]), fp);
  }
  if (!control.is_multi_class()) return;

  const std::vector<std::vector<unsigned>> round = classes_of_tasks(control.working_set_selection, classes.size());
  check_file_content(round.empty() ? tasks.empty() : tasks.size() % round.size() == 0, fp);
  const std::vector<Tsubset_info> members = members_of_classes(*dataset);
  for (unsigned t = 0; t < tasks.size(); t++)
    check_file_content(tasks[t]->working_set == working_set_of_classes(members, round[t % round.size()]), fp);
}

// Checks that the data set has all samples that the task names, and fetches the centres from it.
void Tworking_set_manager::attach_to_dataset(Ttask& task) const {
  dataset->subset(task.working_set);  // only for its check
  for (const Tsubset_info& cell : task.cells)
    for (const unsigned member : cell) dataset->check_position(member);

  if (routing() != Trouting::to_all_cells) task.centres = Tsample_blocks(dataset->subset(task.cover));
  task.tree.load_centres(*dataset);
}

// For the files of earlier versions, which rounded the radii to 15 decimals, all but those below `tiny_in_record`. The
// radius of a region is the distance of its farthest sample; one rounded down leaves that sample outside, and a test
// sample on the rim then goes to another cell. So the radius is computed again from the samples within a rounding of
// it. A radius that some sample gives back with its very bits was kept with every digit, and stays.
void Tworking_set_manager::restore_region_radii(Ttask& task) const {
  constexpr double rounding = 1e-14;
  for (unsigned region = 0; region < task.cells.size(); region++) {
    const double stored = task.squared_radii[region];
    if (stored < tiny_in_record) continue;
    double rim = -1.0;
    bool is_exact = false;
    for (const unsigned member : task.cells[region]) {
      const double distance = squared_distance((*dataset)[member], (*dataset)[task.cover[region]]);
      is_exact = is_exact || distance == stored;
      if (std::abs(distance - stored) <= rounding) rim = std::max(rim, distance);
    }
    if (rim >= 0.0 && !is_exact) task.squared_radii[region] = rim;
  }
}

}  // namespace nimbar
