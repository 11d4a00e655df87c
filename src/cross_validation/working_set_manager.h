#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "cross_validation/voronoi_tree.h"
#include "cross_validation/working_set_control.h"
#include "foundation/data/dataset.h"
#include "foundation/data/distances.h"

namespace nimbar {

// Divides a training set into tasks and each task into cells, and routes new samples to the cells that answer for them.
// A task is one learning problem: the whole set, a pair of classes, one class against the rest, or a bootstrap draw.
// A cell is the training data of one local SVM. Every task has a cell, but a cell may be empty.
//
// Samples are named by their positions in the training set. The manager shares the samples with that set and keeps them
// alive. Its copies share the tasks too, which never change once they are built, so a copy costs a pointer per task.
// All threads may use the const operations at once. Every task and cell number is checked.
class Tworking_set_manager {
 public:
  Tworking_set_manager() = default;
  Tworking_set_manager(const Tworking_set_control& control, const Tdataset& data) { assign(control, data); }

  void clear();  // all but the settings
  // A manager with the same settings and nothing else.
  Tworking_set_manager without_tasks() const;
  void copy(const Tworking_set_manager& other) { *this = other; }

  void assign(const Tworking_set_control& control, const Tdataset& data);
  void load_dataset(const Tdataset& data, bool rebuild_centres);
  void push_back(const Tsubset_info& working_set);
  // Appends the tasks of a manager of the same data. The settings stay, so the tasks are refused if these would route
  // samples or read labels in another way than they were built for.
  void push_back(const Tworking_set_manager& other);

  // As they were applied: the working-set type may differ from the one that was asked for.
  const Tworking_set_control& get_working_set_control() const { return working_set_control; }
  bool cells_are_partition() const { return !tasks.empty() && routing() != Trouting::to_regions; }

  unsigned number_of_tasks() const { return tasks.size(); }
  unsigned number_of_cells(unsigned task) const { return task_at(task).cells.size(); }
  void announce_cell(unsigned level, unsigned task, unsigned cell) const;  // at that display level
  void check_task(unsigned task) const;
  void check_cell(unsigned task, unsigned cell) const;

  // The cells of all tasks are counted through, task after task. A manager without tasks has no total and no average.
  unsigned working_set_number(unsigned task, unsigned cell) const;
  unsigned total_number_of_working_sets() const;
  unsigned average_working_set_size() const { return total_size_of_cells / total_number_of_working_sets(); }

  const Tsubset_info& working_set_of_task(unsigned task) const { return task_at(task).working_set; }
  const Tsubset_info& working_set_of_cell(unsigned task, unsigned cell) const;
  unsigned size_of_working_set_of_cell(unsigned task, unsigned cell) const {
    return working_set_of_cell(task, cell).size();
  }
  // The centre of each cell. Empty for a tree, and the single number 0 where the cells have no centres.
  const Tsubset_info& cover_of_task(unsigned task) const { return task_at(task).cover; }
  // One for each cell if the cells are covers by size, regions or leaves of a tree; otherwise none, or -1.
  const std::vector<double>& get_squared_radii_of_task(unsigned task) const { return task_at(task).squared_radii; }
  double get_squared_radius_of_cell(unsigned task, unsigned cell) const;
  // Ascending, and at least two: a single label stands twice. Empty unless the settings say classification.
  const std::vector<int>& get_labels_of_task(unsigned task) const { return task_at(task).labels; }

  // The training data of a cell, or the samples of other data that are routed to it. For classification they have the
  // labels -1 and +1. The result borrows its samples unless their labels had to change.
  void build_working_set(Tdataset& working_set, unsigned task, unsigned cell) const;
  void build_working_set(Tdataset& working_set, const Tdataset& data, unsigned task, unsigned cell) const;
  void change_label_for_classification(Tdataset& data, unsigned task) const;

  // The cells that answer for a sample, never none: all random chunks, the one Voronoi cell, or the regions that hold
  // it from the smallest to the largest.
  std::vector<unsigned> cells_of_sample(const Tsample* sample, unsigned task) const;
  void append_cells_of_sample(const Tsample& sample, unsigned task, std::vector<unsigned>& cells) const;
  // Whether every sample goes to all cells of the task, in their order.
  bool routes_all_samples_alike(unsigned task) const;
  // Sorts the tasks into groups, such that samples which share their cells in one task of a group do so in all. One
  // group holds the tasks that route all samples alike; any other is a run of tasks with the same centres.
  std::vector<std::vector<unsigned>> group_tasks_by_routing() const;
  unsigned get_cell_from_tree(const Tsample* sample, unsigned task) const;
  // Fills cell_numbers[task][sample].
  void determine_cell_numbers_for_data_set(const Tdataset& data,
                                           std::vector<std::vector<std::vector<unsigned>>>& cell_numbers) const;

  // The record holds no samples: it is read against the data that it was made for. A record that is read names only
  // samples and labels of that data, and one that is refused leaves the manager as it was.
  void write_to_file(FILE* fp) const;
  void read_from_file(FILE* fp, const Tdataset& data);

  // Seconds since `clear` that went into finding centres, and into assigning samples to them.
  double partition_time = 0.0;
  double cell_assign_time = 0.0;

 private:
  struct Ttask {
    Tsubset_info working_set;         // a bootstrap draw repeats samples
    std::vector<Tsubset_info> cells;  // each in the order of the working set
    Tsubset_info cover;
    Tsample_blocks centres;  // the samples of `cover`
    std::vector<double> squared_radii;
    Tvoronoi_tree tree;
    std::vector<int> labels;
  };

  enum class Trouting { to_all_cells, to_nearest_centre, to_regions, down_the_tree };

  Trouting routing() const;
  bool is_tree_based() const { return !tasks.empty() && routing() == Trouting::down_the_tree; }
  const Ttask& task_at(unsigned task) const;

  void check_working_set_method();
  // A classification counts by the classes of the data, which only integer labels give.
  void check_data_have_classes() const;
  // The classes of which each task of a multi-class type is made, by their positions among the classes of the data, in
  // the order of its working set: each pair, or each class and then all others.
  static std::vector<std::vector<unsigned>> classes_of_tasks(unsigned type, unsigned classes);
  // The positions of the samples of each class, in the order of the data.
  static std::vector<Tsubset_info> members_of_classes(const Tdataset& data);
  // The working set of a task of these classes: their members, one class after the other.
  static Tsubset_info working_set_of_classes(const std::vector<Tsubset_info>& members,
                                             const std::vector<unsigned>& classes);
  // The labels that a classification task names: the classes of its samples, a single one twice.
  static std::vector<int> named_labels(std::vector<int> classes);
  void push_back_tasks_of_classes();
  void compute_working_set_numbers();
  void check_appendable(const Tworking_set_manager& other) const;

  // In all of these, `data` holds the samples of the task's working set, and an affiliation has a cell for each.
  void assign_cell(const Tdataset& data, Ttask& task);
  unsigned create_partition(const Tdataset& data, Ttask& task);
  Tsubset_info create_cover(const Tdataset& data, std::vector<double>& squared_radii) const;
  unsigned create_tree(const Tdataset& data, Ttask& task) const;
  void assign_cell_recursive(const Tsubset_info& numbers, unsigned cell_size, Tvoronoi_tree& tree) const;
  static void determine_radii_from_tree(Ttask& task) { task.squared_radii = task.tree.squared_radii_of_cells(); }
  void fill_cells(const Tdataset& data, Ttask& task) const;
  std::vector<unsigned> create_random_chunk_affiliation(unsigned size, unsigned chunks) const;
  static std::vector<unsigned> create_voronoi_subset_affiliation(const Tdataset& data, const Tsample_blocks& centres);
  static std::vector<unsigned> create_voronoi_tree_affiliation(const Tdataset& data, const Tvoronoi_tree& tree);
  void assign_from_cell_affiliation(const std::vector<unsigned>& affiliation, Ttask& task) const;
  static void assign_to_regions(const Tdataset& data, Ttask& task);

  static void append_regions(const Tsample& sample, const Ttask& task, std::vector<unsigned>& cells);

  // A reader makes a task for each working set that it reads.
  template <class Ttasks, class Visit>
  static void visit_tasks(Ttasks& tasks, bool classification, Visit visit);
  void read_tasks(FILE* fp);
  // Raises a data mismatch if the classes that the tasks of a classification name are not those of the data.
  void check_data_have_classes_of(const std::vector<std::shared_ptr<Ttask>>& stored, FILE* fp) const;
  bool has_fitting_lists(const Ttask& task) const;
  bool has_cells_of_working_set(const Ttask& task) const;
  void check_tasks_fit_type(FILE* fp) const;
  void attach_to_dataset(Ttask& task) const;
  void restore_region_radii(Ttask& task) const;

  std::vector<std::shared_ptr<const Ttask>> tasks;
  std::vector<unsigned> first_working_set_numbers;  // of each task
  std::uint64_t total_size_of_cells = 0;
  std::shared_ptr<const Tdataset> dataset;  // null, or not empty
  Tworking_set_control working_set_control;
};

}  // namespace nimbar
