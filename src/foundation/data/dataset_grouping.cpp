#include <algorithm>
#include <cstdint>
#include <optional>

#include "foundation/console.h"
#include "foundation/data/dataset.h"
#include "foundation/data/distances.h"
#include "foundation/data/quantile.h"
#include "foundation/merge_sort.h"
#include "foundation/random.h"

namespace nimbar {

namespace {

// Deals the samples out to chunks of given capacities, around the centres of the tightest balls of a cover.
class Tspatial_grouping {
 public:
  Tspatial_grouping(const Tdataset& dataset, unsigned chunk_size, unsigned chunks)
      : samples(dataset), capacities(chunks, chunk_size), members(chunks), distances(chunks) {
    capacities.back() = dataset.size() - (chunks - 1) * chunk_size;
    choose_centres();
  }

  // The samples, chunk after chunk.
  Tsubset_info group() {
    fill_balls();
    for (unsigned chunk = 0; chunk < members.size(); chunk++) fill_up(chunk);
    for (const unsigned i : unassigned) members[nearest_open_chunk(i)].push_back(i);

    Tsubset_info order;
    for (Tsubset_info& chunk : members) {
      std::ranges::sort(chunk);
      order.insert(order.end(), chunk.begin(), chunk.end());
    }
    return order;
  }

 private:
  void choose_centres() {
    centres = samples.create_cover_subset_info_by_kNN(capacities.front(), 1, false, radii, 0);
    merge_sort_up(radii, centres);
    centres.resize(members.size());
    radii.resize(members.size());
    radii.back() = kth_smallest(distances_to(centres.back(), id_permutation(samples.size())), capacities.back());
    blocks = Tsample_blocks(samples.subset(centres));
  }

  // A sample joins the nearest of the chunks whose ball holds it, if that has room.
  void fill_balls() {
    for (unsigned i = 0; i < samples.size(); i++) {
      const std::optional<unsigned> chunk = nearest_chunk(i, [&](unsigned m) { return distances[m] <= radii[m]; });
      (chunk && has_room(*chunk) ? members[*chunk] : unassigned).push_back(i);
    }
  }

  // Offers the unassigned samples that are nearest to the chunk. Those that prefer a later chunk wait for it.
  void fill_up(unsigned chunk) {
    std::vector<double> keys = distances_to(centres[chunk], unassigned);
    merge_sort_up(keys, unassigned);

    Tsubset_info waiting;
    for (const unsigned i : unassigned) {
      const unsigned preferred = has_room(chunk) ? nearest_open_chunk(i) : chunk + 1;
      (preferred <= chunk ? members[preferred] : waiting).push_back(i);
    }
    std::ranges::sort(waiting);
    unassigned = std::move(waiting);
  }

  bool has_room(unsigned chunk) const { return members[chunk].size() < capacities[chunk]; }

  // There is one for every unassigned sample, since the capacities add up to the size of the set.
  unsigned nearest_open_chunk(unsigned i) {
    return nearest_chunk(i, [&](unsigned chunk) { return has_room(chunk); }).value();
  }

  template <class Tis_eligible>
  std::optional<unsigned> nearest_chunk(unsigned i, Tis_eligible is_eligible) {
    blocks.squared_distances(samples[i], distances.data());
    std::optional<unsigned> nearest;
    for (unsigned chunk = 0; chunk < members.size(); chunk++)
      if (is_eligible(chunk) && (!nearest || distances[chunk] < distances[*nearest])) nearest = chunk;
    return nearest;
  }

  std::vector<double> distances_to(unsigned centre, const Tsubset_info& positions) const {
    std::vector<double> result(positions.size());
    for (unsigned k = 0; k < positions.size(); k++)
      result[k] = squared_distance(samples[positions[k]], samples[centre]);
    return result;
  }

  const Tdataset& samples;
  std::vector<unsigned> capacities;
  std::vector<Tsubset_info> members;
  Tsubset_info unassigned;  // ascending

  Tsubset_info centres;
  std::vector<double> radii;
  Tsample_blocks blocks;    // of the centres
  Tpadded_array distances;  // from one sample to the centres
};

}  // namespace

void Tdataset::group_spatially(unsigned chunk_size, unsigned chunks, std::vector<unsigned>& permutation) {
  if (chunks == 0 || std::uint64_t{chunks - 1} * chunk_size >= size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to group %u samples into %u chunks of size %u.", size(), chunks,
               chunk_size);

  const Tdeactivated_display silence;
  permutation = Tspatial_grouping(*this, chunk_size, chunks).group();
  apply_permutation(samples, permutation);
}

}  // namespace nimbar
