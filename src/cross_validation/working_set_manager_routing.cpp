// How a working-set manager finds the cells that answer for a sample.

#include <algorithm>
#include <span>
#include <utility>

#include "cross_validation/working_set_manager.h"
#include "foundation/merge_sort.h"

namespace nimbar {

// The choice depends on the partition method alone, so one manager treats all its tasks by the
// same rule. A method without a case of its own sends a sample to all cells.
Tworking_set_manager::Trouting Tworking_set_manager::routing() const {
  switch (working_set_control.partition_method) {
    case VORONOI_BY_RADIUS:
    case VORONOI_BY_SIZE:
      return Trouting::to_nearest_centre;
    case OVERLAP_BY_SIZE:
      return Trouting::to_regions;
    case VORONOI_TREE_BY_SIZE:
      return Trouting::down_the_tree;
    default:
      return Trouting::to_all_cells;
  }
}

// With a single cell the sample makes no difference: a lone region, for example, also takes the
// samples outside its radius, since `append_regions` falls back to the nearest centre.
bool Tworking_set_manager::routes_all_samples_alike(unsigned task) const {
  return number_of_cells(task) == 1 || routing() == Trouting::to_all_cells;
}

// A task is compared only with the first task of the latest group, so equal centres are merged
// only in a run: tasks with centres A, A, B, A give {0, 1}, {2}, {3}. Undivided tasks do not
// interrupt a run.
std::vector<std::vector<unsigned>> Tworking_set_manager::group_tasks_by_routing() const {
  const auto have_same_centres = [](const Ttask& a, const Ttask& b) {
    return a.cover == b.cover && a.squared_radii == b.squared_radii && a.tree.has_same_centres_as(b.tree);
  };
  std::vector<std::vector<unsigned>> groups;
  std::vector<unsigned> undivided;
  for (unsigned task = 0; task < number_of_tasks(); task++) {
    if (routes_all_samples_alike(task))
      undivided.push_back(task);
    else if (!groups.empty() && have_same_centres(task_at(groups.back().front()), task_at(task)))
      groups.back().push_back(task);
    else
      groups.push_back({task});
  }
  // Added after the loop, so that `groups.back()` above is never the undivided group.
  if (!undivided.empty()) groups.push_back(std::move(undivided));
  return groups;
}

std::vector<unsigned> Tworking_set_manager::cells_of_sample(const Tsample* sample, unsigned task) const {
  std::vector<unsigned> cells;
  append_cells_of_sample(*sample, task, cells);
  return cells;
}

void Tworking_set_manager::append_cells_of_sample(const Tsample& sample, unsigned task,
                                                  std::vector<unsigned>& cells) const {
  const Ttask& division = task_at(task);
  // The caller may pass a list that already has entries; only those from here on belong to this
  // sample and may be reordered.
  const std::size_t start = cells.size();
  switch (routing()) {
    case Trouting::to_all_cells:
      for (unsigned cell = 0; cell < division.cells.size(); cell++) cells.push_back(cell);
      break;
    case Trouting::to_nearest_centre:
      cells.push_back(division.centres.get_index_of_closest_sample(sample));
      break;
    case Trouting::to_regions:
      append_regions(sample, division, cells);
      merge_sort_up_by(std::span(cells).subspan(start), division.squared_radii);
      break;
    case Trouting::down_the_tree:
      cells.push_back(division.tree.cell_of_sample(sample));
      break;
  }
}

// The regions that hold the sample, or else the one with the nearest centre.
void Tworking_set_manager::append_regions(const Tsample& sample, const Ttask& task, std::vector<unsigned>& cells) {
  const std::size_t start = cells.size();
  // Both sides are squared, so no root is needed, and a sample exactly on the rim belongs to the
  // region.
  task.centres.for_each_squared_distance(sample, [&](unsigned region, double distance) {
    if (distance <= task.squared_radii[region]) cells.push_back(region);
  });
  if (cells.size() == start) cells.push_back(task.centres.get_index_of_closest_sample(sample));
}

unsigned Tworking_set_manager::get_cell_from_tree(const Tsample* sample, unsigned task) const {
  return task_at(task).tree.cell_of_sample(*sample);
}

void Tworking_set_manager::determine_cell_numbers_for_data_set(
    const Tdataset& data, std::vector<std::vector<std::vector<unsigned>>>& cell_numbers) const {
  cell_numbers.assign(number_of_tasks(), std::vector<std::vector<unsigned>>(data.size()));
  for (unsigned task = 0; task < number_of_tasks(); task++)
    for (unsigned i = 0; i < data.size(); i++) append_cells_of_sample(data[i], task, cell_numbers[task][i]);
}

void Tworking_set_manager::build_working_set(Tdataset& working_set, const Tdataset& data, unsigned task,
                                             unsigned cell) const {
  // Must come before the search: a cell number that does not exist would match no sample and just
  // give an empty working set.
  check_cell(task, cell);
  Tsubset_info members;
  for (unsigned i = 0; i < data.size(); i++)
    if (std::ranges::count(cells_of_sample(&data[i], task), cell) > 0) members.push_back(i);

  // This moves from a temporary, so the working set ends up borrowing even if it owned samples
  // before. The labels are changed afterwards because the assignment replaces all samples.
  working_set = data.subset(members);
  change_label_for_classification(working_set, task);
}

}  // namespace nimbar
