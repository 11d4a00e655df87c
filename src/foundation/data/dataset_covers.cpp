// Each cover starts from a random sample and adds one centre per pass over the set. Only one row of distances is held
// at a time: computing a row again takes no longer than fetching it from memory.

#include <algorithm>
#include <cfloat>
#include <span>

#include "foundation/console.h"
#include "foundation/data/dataset.h"
#include "foundation/data/distances.h"
#include "foundation/data/quantile.h"
#include "foundation/finite.h"
#include "foundation/random.h"

namespace nimbar {

namespace {

// The distances from one sample of a set to all of them. None is NaN, and that of a sample to itself is 0, which is
// what makes every cover end.
class Tdistance_rows {
 public:
  explicit Tdistance_rows(const Tdataset& dataset) : samples(dataset), blocks(dataset), distances(dataset.size()) {
    if (dataset.empty()) flush_exit(ERROR_DATA_MISMATCH, "Trying to cover an empty data set.");
    for (unsigned i = 0; i < dataset.size(); i++)
      if (!all_finite(dataset[i].stored_values()))
        flush_exit(ERROR_DATA_MISMATCH, "Trying to cover a data set with coordinates that are not finite.");
  }

  // Valid until the next call.
  std::span<const double> from(unsigned i) {
    blocks.squared_distances(samples[i], distances.data());
    return distances;
  }

 private:
  const Tdataset& samples;
  Tsample_blocks blocks;
  Tpadded_array distances;
};

unsigned draw_first_centre(const Tdataset& dataset, int seed) {
  init_random_generator(seed);
  return get_random_number(0, static_cast<int>(dataset.size()) - 1);
}

// Farthest-first traversal: the candidate for the next centre is the first sample that lies farthest from all centres.
struct Ttraversal {
  Ttraversal(const Tdataset& dataset, int seed)
      : nearest(dataset.size(), DBL_MAX), candidate(draw_first_centre(dataset, seed)) {}

  void add_candidate(std::span<const double> distances_to_candidate) {
    centres.push_back(candidate);
    double largest = 0.0;
    for (unsigned i = 0; i < nearest.size(); i++) {
      nearest[i] = std::min(nearest[i], distances_to_candidate[i]);
      if (nearest[i] > largest) {
        largest = nearest[i];
        candidate = i;
      }
    }
  }

  std::vector<double> nearest;  // from each sample to its nearest centre
  unsigned candidate;
  Tsubset_info centres;
};

// The Voronoi cells of a growing list of centres.
class Tvoronoi_cells {
 public:
  explicit Tvoronoi_cells(unsigned size) : nearest(size, DBL_MAX), cell_of_sample(size, 0), sizes{size} {}

  void add_centre(unsigned centre, std::span<const double> distances) {
    const unsigned cell = centres.size();
    centres.push_back(centre);
    sizes.resize(centres.size());
    for (unsigned i = 0; i < distances.size(); i++) {
      if (distances[i] >= nearest[i]) continue;
      nearest[i] = distances[i];
      sizes[cell_of_sample[i]]--;
      sizes[cell_of_sample[i] = cell]++;
    }
  }

  unsigned largest_cell() const { return std::ranges::max_element(sizes) - sizes.begin(); }
  unsigned size_of(unsigned cell) const { return sizes[cell]; }

  // The first of the cell's samples that lie farthest from its centre, or else closest to it without lying on it.
  // Nothing if all of them lie on it.
  std::optional<unsigned> extreme_sample_of(unsigned cell, bool farthest) const {
    std::optional<unsigned> extreme;
    for (unsigned i = 0; i < nearest.size(); i++) {
      if (cell_of_sample[i] != cell || nearest[i] == 0.0) continue;
      if (!extreme || (farthest ? nearest[i] > nearest[*extreme] : nearest[i] < nearest[*extreme])) extreme = i;
    }
    return extreme;
  }

  std::vector<Tsubset_info> members() const {
    std::vector<Tsubset_info> cells(centres.size());
    for (unsigned i = 0; i < cell_of_sample.size(); i++) cells[cell_of_sample[i]].push_back(i);
    return cells;
  }

  Tsubset_info centres;

 private:
  std::vector<double> nearest;
  std::vector<unsigned> cell_of_sample;
  std::vector<unsigned> sizes;
};

enum class Tsplitting { at_the_rim, at_rim_and_core_in_turn };

// Adds centres until no cell has more than k samples, and gives up if that takes more than `most_centres`. The next
// centre is taken from the cell that was the largest before the current one was added.
std::optional<Tvoronoi_cells> try_to_split(Tdistance_rows& rows, unsigned size, unsigned k, unsigned candidate,
                                           unsigned most_centres, Tsplitting splitting) {
  Tvoronoi_cells cells(size);
  unsigned largest = 0;
  while (cells.centres.size() < most_centres) {
    cells.add_centre(candidate, rows.from(candidate));
    const bool at_rim = splitting == Tsplitting::at_the_rim || cells.centres.size() % 2 == 0;
    const std::optional<unsigned> next = cells.extreme_sample_of(largest, at_rim);
    if (!next && cells.size_of(largest) > k) break;

    candidate = next.value_or(candidate);
    largest = cells.largest_cell();
    if (cells.size_of(largest) <= k) return cells;
  }
  return std::nullopt;
}

// A new centre from the rim of a cell gives round cells, so that is tried first. But in many dimensions every sample
// can be nearer to the old centre than to one on the rim, whose cell then holds nothing but itself. The second attempt
// therefore takes every other centre from next to the old one, which about halves the cell. It is an error if both
// need more than one centre per five samples, or if more than k samples are equal.
Tvoronoi_cells split_cells(Tdistance_rows& rows, unsigned size, unsigned k, unsigned first_centre) {
  const unsigned most_centres = size / 5;
  for (const Tsplitting splitting : {Tsplitting::at_the_rim, Tsplitting::at_rim_and_core_in_turn})
    if (auto cells = try_to_split(rows, size, k, first_centre, most_centres, splitting)) return std::move(*cells);
  flush_exit(ERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS, "Found %d centers for a dataset of size %d", most_centres + 1,
             size);
}

// Removes one centre after the other whose samples the remaining ones can take over without growing beyond k.
class Tcentre_reduction {
 public:
  Tcentre_reduction(const Tdataset& dataset, const Tvoronoi_cells& cells)
      : samples(dataset),
        centres(cells.centres),
        blocks(dataset.subset(centres)),
        distances(centres.size()),
        members(cells.members()),
        remaining(id_permutation(centres.size())) {}

  Tsubset_info reduce(unsigned k) {
    for (unsigned cell = 0; cell < centres.size(); cell++)
      if (try_to_hand_over(cell, k)) std::erase(remaining, cell);
    return compose(centres, remaining);
  }

 private:
  bool try_to_hand_over(unsigned cell, unsigned k) {
    std::vector<unsigned> heirs;
    for (const unsigned i : members[cell]) {
      const unsigned heir = nearest_other_cell(samples[i], cell);
      if (members[heir].size() == k) {
        for (const unsigned earlier_heir : heirs) members[earlier_heir].pop_back();
        return false;
      }
      members[heir].push_back(i);
      heirs.push_back(heir);
    }
    members[cell] = Tsubset_info();
    return true;
  }

  // There is one, since a single cell cannot hold all samples.
  unsigned nearest_other_cell(const Tsample& sample, unsigned cell) {
    blocks.squared_distances(sample, distances.data());
    unsigned nearest = remaining[remaining[0] == cell ? 1 : 0];
    for (const unsigned other : remaining)
      if (other != cell && distances[other] < distances[nearest]) nearest = other;
    return nearest;
  }

  const Tdataset& samples;
  const Tsubset_info& centres;
  Tsample_blocks blocks;
  Tpadded_array distances;
  std::vector<Tsubset_info> members;
  Tsubset_info remaining;
};

Tsubset_info cover_by_radius(const Tdataset& dataset, double radius, int seed) {
  Tdistance_rows rows(dataset);
  Ttraversal traversal(dataset, seed);
  do {
    traversal.add_candidate(rows.from(traversal.candidate));
  } while (traversal.nearest[traversal.candidate] > radius * radius);
  return traversal.centres;
}

void check_cell_size(unsigned size) {
  if (size == 0) flush_exit(ERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS, "Trying to cover a data set by cells of size 0.");
}

Tsubset_info cover_by_one_ball(Tdistance_rows& rows, unsigned centre, std::vector<double>& radii) {
  radii = {std::ranges::max(rows.from(centre))};
  return {centre};
}

Tsubset_info cover_by_cell_size(const Tdataset& dataset, unsigned k, int seed, bool reduce,
                                std::vector<double>& radii) {
  Tdistance_rows rows(dataset);
  check_cell_size(k);
  const unsigned first_centre = draw_first_centre(dataset, seed);
  if (k >= dataset.size()) return cover_by_one_ball(rows, first_centre, radii);

  const Tvoronoi_cells cells = split_cells(rows, dataset.size(), k, first_centre);
  flush_info(1, "\nFound %zu centers for a dataset of size %d.", cells.centres.size(), dataset.size());
  Tsubset_info centres = reduce ? Tcentre_reduction(dataset, cells).reduce(k) : cells.centres;
  if (reduce) flush_info(1, " Reduced to %zu centers.", centres.size());

  radii.clear();
  for (const unsigned centre : centres) radii.push_back(kth_smallest(rows.from(centre), k));
  return centres;
}

Tsubset_info cover_by_regions(const Tdataset& dataset, unsigned max_size, int seed, double ignore_fraction,
                              std::vector<double>& radii) {
  Tdistance_rows rows(dataset);
  check_cell_size(max_size);
  Ttraversal traversal(dataset, seed);
  if (max_size >= dataset.size()) return cover_by_one_ball(rows, traversal.candidate, radii);

  const double allowance = ignore_fraction > 0.0 ? max_size * ignore_fraction : 0.0;
  Tsubset_info uncovered = id_permutation(dataset.size());
  std::erase(uncovered, traversal.candidate);
  radii.clear();
  while (uncovered.size() > allowance) {
    const std::span<const double> distances = rows.from(traversal.candidate);
    traversal.add_candidate(distances);
    radii.push_back(kth_smallest(distances, max_size));
    std::erase_if(uncovered, [&](unsigned i) { return distances[i] <= radii.back(); });
  }
  flush_info(1, "\nFound %zu centers for covering the training set.", traversal.centres.size());
  return traversal.centres;
}

// Calls cover(set, its share of the samples) for the whole set or, if a subset size asks for it, a random part.
template <class Tcover>
Tsubset_info cover_whole_or_part(const Tdataset& dataset, int seed, unsigned subset_size, Tcover cover) {
  if (subset_size == 0 || subset_size > dataset.size()) return cover(dataset, 1.0);
  const Tsubset_info positions = random_subset(id_permutation(dataset.size()), subset_size, seed);
  return compose(positions, cover(dataset.subset(positions), static_cast<double>(subset_size) / dataset.size()));
}

}  // namespace

unsigned Tdataset::get_index_of_closest_sample(const Tsample* sample) const {
  return Tsample_blocks(*this).get_index_of_closest_sample(*sample);
}

Tsubset_info Tdataset::create_cover_subset_info_by_radius(double radius, int seed, unsigned subset_size) const {
  return cover_whole_or_part(*this, seed, subset_size,
                             [&](const Tdataset& part, double) { return cover_by_radius(part, radius, seed); });
}

Tsubset_info Tdataset::create_cover_subset_info_by_kNN(unsigned k, int seed, bool reduce, std::vector<double>& radii,
                                                       unsigned subset_size) const {
  return cover_whole_or_part(*this, seed, subset_size, [&](const Tdataset& part, double share) {
    return cover_by_cell_size(part, static_cast<unsigned>(k * share), seed, reduce, radii);
  });
}

Tsubset_info Tdataset::create_region_subset_info(unsigned max_size, int seed, double ignore_fraction,
                                                 std::vector<double>& radii, unsigned subset_size) const {
  return cover_whole_or_part(*this, seed, subset_size, [&](const Tdataset& part, double share) {
    return cover_by_regions(part, static_cast<unsigned>(max_size * share), seed, ignore_fraction, radii);
  });
}

double Tdataset::get_approximate_radius() const {
  constexpr unsigned most_sweeps = 10;
  Tdistance_rows rows(*this);
  unsigned current = draw_first_centre(*this, 1);
  double diameter = 0.0;
  for (unsigned sweep = 0; sweep < most_sweeps; sweep++) {
    const std::span<const double> distances = rows.from(current);
    current = std::ranges::max_element(distances) - distances.begin();
    if (distances[current] <= diameter) break;
    diameter = distances[current];
  }
  return diameter * 0.5;
}

}  // namespace nimbar
