// How a working-set manager divides a task into cells: first it finds the centres, then it hands out the samples.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "cross_validation/working_set_manager.h"
#include "foundation/console.h"
#include "foundation/random.h"
#include "foundation/stopwatch.h"

namespace nimbar {

namespace {

// A sum beyond the range starts again at 0, since a negative seed would stand for the clock.
int shifted_seed(int seed, unsigned shift) {
  // The sum is formed in 64 bits, so it cannot overflow an int: seed INT_MAX with shift 1 gives 0,
  // and with shift 2 gives 1.
  return static_cast<int>((std::int64_t{seed} + shift) % (std::int64_t{INT_MAX} + 1));
}

// Entry i belongs to data[i]. The callers pass the samples of a working set in its order, so entry
// i also belongs to the i-th entry of that set.
template <class Tcell_of>
std::vector<unsigned> affiliation_of(const Tdataset& data, Tcell_of cell_of) {
  std::vector<unsigned> affiliation(data.size());
  for (unsigned i = 0; i < data.size(); i++) affiliation[i] = cell_of(data[i]);
  return affiliation;
}

// Puts numbers[i] into the group affiliation[i].
std::vector<Tsubset_info> grouped(const Tsubset_info& numbers, const std::vector<unsigned>& affiliation,
                                  unsigned count) {
  // The groups are counted first so that each can reserve its exact size. An affiliation must be
  // below `count`, as it is used as an index unchecked.
  std::vector<unsigned> sizes(count);
  for (const unsigned group : affiliation) sizes[group]++;

  std::vector<Tsubset_info> groups(count);
  for (unsigned group = 0; group < count; group++) groups[group].reserve(sizes[group]);
  // Appending in the order of `numbers` keeps that order within a group, which the check of a
  // record relies on. Numbers {7, 3, 9} with affiliation {1, 0, 1} give {3} and {7, 9}.
  for (unsigned i = 0; i < numbers.size(); i++) groups[affiliation[i]].push_back(numbers[i]);
  return groups;
}

// Joins several covers of the same data, each drawn with its own seed, so regions of different
// rounds may overlap. Centres and radii are appended in step, which lets one index name both. The
// centres are positions within `data`, not within the training set.
Tsubset_info create_regions(const Tdataset& data, const Tworking_set_control& control,
                            std::vector<double>& squared_radii) {
  Tsubset_info centres;
  for (unsigned round = 0; round < control.number_of_covers; round++) {
    std::vector<double> radii;
    const Tsubset_info cover =
        data.create_region_subset_info(control.size_of_cells, shifted_seed(control.random_seed, round),
                                       control.ignore_fraction, radii, control.subset_size);
    centres.insert(centres.end(), cover.begin(), cover.end());
    squared_radii.insert(squared_radii.end(), radii.begin(), radii.end());
  }
  if (!centres.empty()) return centres;

  // All samples could be ignored. They still need a cell: one region around them all.
  return data.create_region_subset_info(data.size(), control.random_seed, 0.0, squared_radii, 0);
}

// The most samples that a tree node of this size may leave in one slot.
unsigned slot_size(const Tworking_set_control& control, unsigned size, unsigned depth, unsigned cell_size) {
  // A maximal depth of 0 sets no limit. The root has depth 1, so a limit of 1 already makes the
  // root aim at the final cell size.
  const bool deep = control.max_tree_depth != 0 && depth >= control.max_tree_depth;
  // The product is taken in 64 bits, since width times cell size could wrap around in 32.
  const bool narrow = size < std::uint64_t{control.max_width} * cell_size;
  const bool shrinks = control.shrink_factor > 1.0;
  // With 10000 samples, a cell size of 500, a width of 10 and a shrink factor of 4, the node is
  // not narrow (10000 >= 5000) and its slots may hold 2500. With a width of 30 it is narrow (10000
  // < 15000), and the slots go straight down to 500.
  return deep || narrow || !shrinks ? cell_size : static_cast<unsigned>(size / control.shrink_factor);
}

}  // namespace

// The partition must come first: it fixes the number of cells, which `fill_cells` reads from the
// size of `task.cells`. The inner block ends the first stopwatch before the second starts, which
// keeps the two times apart.
void Tworking_set_manager::assign_cell(const Tdataset& data, Ttask& task) {
  flush_info(1, "\nAssigning samples to cells for task %d.", number_of_tasks());
  {
    const Tstopwatch watch(partition_time);
    task.cells.resize(create_partition(data, task));
  }
  const Tstopwatch watch(cell_assign_time);
  fill_cells(data, task);
}

// Returns the number of cells.
unsigned Tworking_set_manager::create_partition(const Tdataset& data, Ttask& task) {
  Tworking_set_control& control = working_set_control;
  if (routing() == Trouting::to_all_cells) {
    task.cover = {0};
    // The number is written back into the settings. 1000 samples with a cell size of 300 give 1000
    // / 300 + 1 = 4 chunks of 250, so a chunk stays within the size asked for. The maximum avoids
    // a division by zero.
    if (control.partition_method == RANDOM_CHUNK_BY_SIZE)
      control.number_of_cells = data.size() / std::max(control.size_of_cells, 1u) + 1;
    return control.partition_method == NO_PARTITION ? 1 : std::max(control.number_of_cells, 1u);
  }

  // A tree keeps its centres in its nodes, so the cover and the centres of the task stay empty.
  if (routing() == Trouting::down_the_tree) return create_tree(data, task);

  // The cover comes as positions within the working set and is translated into positions in the
  // training set: for the working set {4, 8, 15}, the cover {2, 0} becomes {15, 4}.
  task.cover = compose(task.working_set, create_cover(data, task.squared_radii));
  task.centres = Tsample_blocks(dataset->subset(task.cover));
  return task.cover.size();
}

// A cover by radius leaves `squared_radii` empty, which `has_fitting_lists` accepts for cells that
// are routed by the nearest centre.
Tsubset_info Tworking_set_manager::create_cover(const Tdataset& data, std::vector<double>& squared_radii) const {
  const Tworking_set_control& control = working_set_control;
  switch (control.partition_method) {
    case VORONOI_BY_RADIUS:
      return data.create_cover_subset_info_by_radius(control.radius, control.random_seed, control.subset_size);
    case VORONOI_BY_SIZE:
      return data.create_cover_subset_info_by_kNN(control.size_of_cells, control.random_seed, control.reduce_cells,
                                                  squared_radii, control.subset_size);
    default:
      return create_regions(data, control, squared_radii);
  }
}

// The tree grows on a random part of the task, with the size of a cell scaled down to match. Returns the number of
// cells.
unsigned Tworking_set_manager::create_tree(const Tdataset& data, Ttask& task) const {
  const Tworking_set_control& control = working_set_control;
  const unsigned size = data.size();
  const unsigned part = control.subset_size == 0 ? size : std::min(control.subset_size, size);
  // The seed is shifted by the number of tasks so far, so that tasks do not all draw with the same
  // seed.
  Tsubset_info positions =
      random_subset(id_permutation(size), part, shifted_seed(control.random_seed, number_of_tasks()));
  std::ranges::sort(positions);

  // With 80000 samples, a subset of 20000 and cells of 2000, the share is 0.25 and the tree is
  // grown to cells of 500. They fill up to about 2000 when the whole task is sent down. An empty
  // task takes the first branch, which avoids 0 / 0.
  const double share = part == size ? 1.0 : static_cast<double>(part) / size;
  const auto cell_size = static_cast<unsigned>(control.size_of_cells * share);
  assign_cell_recursive(compose(task.working_set, positions), cell_size, task.tree);
  // Cells are numbered once the tree has stopped growing; the radii and the later routing go by
  // these numbers.
  const unsigned cells = task.tree.determine_cell_numbers();
  determine_radii_from_tree(task);
  return cells;
}

// Covers the samples with these numbers, and again every Voronoi cell that holds more than `cell_size` of them. The
// recursion runs on a stack of its own, and ends because a child always has fewer samples than its parent.
void Tworking_set_manager::assign_cell_recursive(const Tsubset_info& numbers, unsigned cell_size,
                                                 Tvoronoi_tree& tree) const {
  struct Tbranch {
    unsigned place;
    unsigned depth;
    Tsubset_info numbers;
  };
  const Tworking_set_control& control = working_set_control;

  std::vector<Tbranch> waiting{{Tvoronoi_tree::root, 1, numbers}};
  while (!waiting.empty()) {
    const Tbranch branch = std::move(waiting.back());
    waiting.pop_back();
    const Tdataset data = dataset->subset(branch.numbers);
    flush_info(2, "\nSplitting a working set of size %d at a node of depth %d.", data.size(), branch.depth);

    // This reference is last used before the first `add_child` below, so it need not survive the
    // growth of the tree.
    Tvoronoi_by_tree_node& node = tree.node(branch.place);
    const unsigned k = slot_size(control, data.size(), branch.depth, cell_size);
    node.cover =
        compose(branch.numbers, data.create_cover_subset_info_by_kNN(k, control.random_seed, control.reduce_cells,
                                                                     node.squared_radii, control.subset_size));
    node.cover_dataset = Tsample_blocks(dataset->subset(node.cover));
    node.children.assign(node.cover.size(), Tvoronoi_by_tree_node::no_child);

    std::vector<Tsubset_info> parts =
        grouped(branch.numbers, create_voronoi_subset_affiliation(data, node.cover_dataset), node.cover.size());
    // A slot that keeps `no_child` is a cell. With a cell size of 400, a node of 1000 samples
    // split into 650 and 350 gets a child for the first slot only. A slot that took all samples is
    // not split again, as that would never end. Going backwards puts the lowest slot on top of the
    // stack, so it is split first.
    for (unsigned slot = parts.size(); slot-- > 0;)
      if (parts[slot].size() > cell_size && parts[slot].size() < data.size())
        waiting.push_back({tree.add_child(branch.place, slot), branch.depth + 1, std::move(parts[slot])});
  }
}

void Tworking_set_manager::fill_cells(const Tdataset& data, Ttask& task) const {
  if (working_set_control.partition_method == NO_PARTITION) {
    task.cells.front() = task.working_set;
    return;
  }

  switch (routing()) {
    case Trouting::to_all_cells:
      // New samples go to all chunks, but a training sample is put into just one.
      return assign_from_cell_affiliation(create_random_chunk_affiliation(data.size(), task.cells.size()), task);
    case Trouting::to_nearest_centre:
      return assign_from_cell_affiliation(create_voronoi_subset_affiliation(data, task.centres), task);
    case Trouting::to_regions:
      return assign_to_regions(data, task);
    case Trouting::down_the_tree:
      return assign_from_cell_affiliation(create_voronoi_tree_affiliation(data, task.tree), task);
  }
}

std::vector<unsigned> Tworking_set_manager::create_random_chunk_affiliation(unsigned size, unsigned chunks) const {
  const Tsubset_info order = random_permutation(size, working_set_control.random_seed);
  std::vector<unsigned> affiliation(size);
  // Dealing out the shuffled samples in turn makes the chunk sizes differ by at most one: 10
  // samples in 3 chunks give 4, 3 and 3. `chunks` must not be 0, which `create_partition` ensures.
  for (unsigned i = 0; i < size; i++) affiliation[order[i]] = i % chunks;
  return affiliation;
}

std::vector<unsigned> Tworking_set_manager::create_voronoi_subset_affiliation(const Tdataset& data,
                                                                              const Tsample_blocks& centres) {
  return affiliation_of(data, [&](const Tsample& sample) { return centres.get_index_of_closest_sample(sample); });
}

std::vector<unsigned> Tworking_set_manager::create_voronoi_tree_affiliation(const Tdataset& data,
                                                                            const Tvoronoi_tree& tree) {
  // This needs the cell numbers of the finished tree. The whole working set is sent down,
  // including samples that the tree was not grown on.
  return affiliation_of(data, [&](const Tsample& sample) { return tree.cell_of_sample(sample); });
}

void Tworking_set_manager::assign_from_cell_affiliation(const std::vector<unsigned>& affiliation, Ttask& task) const {
  if (affiliation.size() != task.working_set.size())
    flush_exit(ERROR_DATA_STRUCTURE, "Cell affiliation size %zu does not match ws size %zu of task %d.",
               affiliation.size(), task.working_set.size(), number_of_tasks());
  // The old cells only supply the count here; they are replaced as a whole.
  task.cells = grouped(task.working_set, affiliation, task.cells.size());
}

// Unlike in a partition, a sample may enter several cells, so there is no single affiliation to
// group by. The list is cleared for each sample because `append_regions` adds to it, and `data[i]`
// must be the sample that `task.working_set[i]` names.
void Tworking_set_manager::assign_to_regions(const Tdataset& data, Ttask& task) {
  std::vector<unsigned> regions;
  for (unsigned i = 0; i < data.size(); i++) {
    regions.clear();
    append_regions(data[i], task, regions);
    for (const unsigned region : regions) task.cells[region].push_back(task.working_set[i]);
  }
}

}  // namespace nimbar
