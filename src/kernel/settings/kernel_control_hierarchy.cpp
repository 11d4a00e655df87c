// The hierarchy of a Tkernel_control: its file, the ways to make one, and what it does to samples.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>

#include "foundation/console.h"
#include "foundation/data/dataset.h"
#include "foundation/data/distances.h"
#include "foundation/finite.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"
#include "foundation/padded_array.h"
#include "foundation/random.h"
#include "kernel/settings/kernel_control.h"

namespace nimbar {

namespace {

using Tcoordinates = std::vector<unsigned>;

// Its coordinates rise, lie below the true dimension, and each has a finite weight.
bool is_sound_node(double weight, const Tcoordinates& coordinates, const std::vector<double>& coordinate_weights,
                   unsigned true_dimension) {
  // `greater_equal` finds neighbours that do not rise, so repetitions are refused too: 2, 5, 5
  // fails. In a rising list the last coordinate is the largest, and it alone needs comparing with
  // the true dimension. A NaN as node weight fails the first comparison; an infinite one passes
  // here and is caught by the sum in `has_sound_hierarchy`.
  return weight >= 0.0 && coordinates.size() == coordinate_weights.size() &&
         std::ranges::adjacent_find(coordinates, std::greater_equal()) == coordinates.end() &&
         (coordinates.empty() || coordinates.back() < true_dimension) && all_finite(coordinate_weights);
}

bool has_sound_hierarchy(const Tkernel_control& control) {
  const std::size_t nodes = control.hierarchical_weights.size();
  // The three lists must be equally long before the loop may use one index for all of them.
  if (control.hierarchical_coordinates.size() != nodes || control.hierarchical_coordinate_weights.size() != nodes)
    return false;

  for (unsigned n = 0; n < nodes; n++)
    if (!is_sound_node(control.hierarchical_weights[n], control.hierarchical_coordinates[n],
                       control.hierarchical_coordinate_weights[n], control.true_dimension))
      return false;
  // Finite weights can still add up to infinity, and `hierarchical_pre_kernel_function` subtracts
  // from this sum.
  return std::isfinite(control.get_hierarchical_weight_square_sum());
}

// All nodes weigh the same, and so do all their coordinates.
void set_uniform_hierarchy(Tkernel_control& control, std::vector<Tcoordinates> nodes, unsigned true_dimension) {
  control.hierarchical_weights.clear();
  control.hierarchical_coordinate_weights.clear();
  for (Tcoordinates& coordinates : nodes) {
    // The random shares arrive unordered, but `node_sample` searches the list by bisection, and
    // the checks take its last entry for the largest.
    std::ranges::sort(coordinates);
    // Four nodes get 0.25 each, so the weights sum to 1 up to rounding. This needs the length of
    // `nodes`, which is therefore moved away only after the loop.
    control.hierarchical_weights.push_back(1.0 / nodes.size());
    control.hierarchical_coordinate_weights.emplace_back(coordinates.size(), 1.0);
  }
  control.hierarchical_coordinates = std::move(nodes);
  control.hierarchical_coordinates_expanded = false;
  control.true_dimension = true_dimension;
  control.make_consistent();
}

unsigned checked_dimension(double dimension) {
  // Callers compute the dimension as a double, where it cannot wrap around. The test has to
  // precede the cast, since converting a value that does not fit is undefined.
  if (dimension > std::numeric_limits<unsigned>::max())
    flush_exit(ERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS, "A hierarchy cannot have %.0f coordinates.", dimension);
  return static_cast<unsigned>(dimension);
}

unsigned saturated_dimension(unsigned dim, unsigned nodes, double saturation) {
  // With 10 coordinates, 3 nodes and saturation 1.5, 15 coordinates are dealt, 5 to each node.
  const double dimension = std::trunc(dim * saturation);
  const double per_node = dimension / nodes;

  // The negated comparison also refuses NaN. Without nodes the division gives infinity or NaN, so
  // that case ends here too, before `Trandom_deal` divides by the number of nodes. What passes
  // gives each node at least one coordinate and at most `dim`, which both ways of dealing rely on.
  if (!(per_node >= 1.0) || per_node > dim)
    flush_exit(ERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS,
               "The specified saturation %1.2f, the dimension %u of the data, and the number of\n"
               "nodes %u lead to %1.2f coordinates per node (%s).",
               saturation, dim, nodes, per_node,
               per_node > dim ? "identical coordinates per node" : "less than one coordinate per node");
  return checked_dimension(dimension);
}

// Deals `total` coordinates out of `dim` to the nodes, one node after the other.
struct Trandom_deal {
  unsigned dim;
  unsigned nodes;
  unsigned total;
  int seed;
  unsigned seed_offset;
  // Initialised from `dim`, `seed` and `seed_offset`, so it must stay declared after them: members
  // get their values in the order of declaration.
  Tsubset_info order = random_permutation(dim, seed, seed_offset);

  // Where the node's share starts when so many things are divided evenly.
  unsigned start_of(unsigned node, unsigned things) const { return std::uint64_t{node} * things / nodes; }

  // The next window of `order`. One that wraps around has both sides of its end shuffled anew, so that the next round
  // groups the coordinates differently and yet gives no node a coordinate twice.
  Tcoordinates cyclic_share(unsigned node) {
    // With 5 coordinates, 2 nodes and a total of 8, node 0 gets the positions 0 to 3. Node 1
    // starts at 4 and stops at 8 % 5 = 3, so it wraps around and gets position 4 and then 0 to 2.
    const unsigned start = start_of(node, total) % dim;
    const unsigned stop = start_of(node + 1, total) % dim;
    // Equal ends mean a share of all `dim` coordinates, not an empty one, since a share has at
    // least one and at most `dim`. The code below then collects the whole of `order`.
    if (start < stop) return {order.begin() + start, order.begin() + stop};

    // The share takes the whole of this front part, so shuffling it does not change which
    // coordinates the node gets, only their order for the next round.
    random_shuffle(order, 0, stop, seed, node + seed_offset);
    Tcoordinates share(order.begin() + start, order.end());
    share.insert(share.end(), order.begin(), order.begin() + stop);
    // This has to wait until the share is copied. The range includes the positions from `start`
    // on, and shuffling them earlier could swap coordinates that the old round still has to deal
    // for ones that it has dealt already.
    random_shuffle(order, stop, dim, seed, node * nodes + seed_offset + 2);
    return share;
  }

  // The node's own block of `order`, cut or filled up to the size of its share.
  Tcoordinates block_share(unsigned node) const {
    // With 10 coordinates, 3 nodes and a total of 15, node 0 has size 5 but owns only the
    // positions 0 to 2, so 2 more are drawn from the other 7. With a total of 6 its size is 2, its
    // block is cut to the positions 0 and 1, and nothing is drawn.
    const unsigned size = start_of(node + 1, total) - start_of(node, total);
    const unsigned start = start_of(node, dim);
    const unsigned stop = start + std::min(size, start_of(node + 1, dim) - start);

    Tcoordinates others = order;
    // Taking the own block out first keeps the random draw from repeating one of its coordinates.
    // Enough others remain, as a share is no larger than `dim`.
    others.erase(others.begin() + start, others.begin() + stop);
    Tcoordinates share = random_subset(others, size - (stop - start), seed, node + seed_offset);
    share.insert(share.end(), order.begin() + start, order.begin() + stop);
    return share;
  }
};

// The projection of a sparse sample keeps the numbers of its coordinates. They are replaced by the positions in the
// list, which is how the weights and the projections of dense samples are numbered.
Tsample node_sample(const Tsample& sample, const Tcoordinates& coordinates, const std::vector<double>& weights) {
  const Tsample projection = sample.project(coordinates);
  if (projection.is_dense()) return weights * projection;

  Tsample renumbered;
  // The new sample starts out without the label, which therefore has to be carried over.
  renumbered.label = sample.label;
  for (unsigned k = 0; k < projection.sparse_indices().size(); k++) {
    // For the list 2, 5, 9, an entry at coordinate 5 is found at position 1, and so becomes
    // coordinate 1 and meets the second weight. The bisection needs a rising list, and it hits
    // exactly because a projection holds only listed coordinates.
    const auto listed = std::ranges::lower_bound(coordinates, projection.sparse_indices()[k]);
    renumbered.change_coord(listed - coordinates.begin(), projection.sparse_values()[k]);
  }
  return weights * renumbered;
}

}  // namespace

void Tkernel_control::read_hierarchical_kernel_info_from_file() {
  if (hierarchical_kernel_info_read_filename.empty()) return;
  flush_info(3, "\nReading hierarchical kernel information from file %s.",
             hierarchical_kernel_info_read_filename.c_str());

  // The name may come from someone else's solution file.
  require_regular_file(hierarchical_kernel_info_read_filename, "A hierarchical kernel");

  // People write this file too, and may spread its values over the lines as they like.
  Tkernel_control read = *this;
  // Reading and checking work on the copy `read`, so a refused file leaves no half-read hierarchy
  // behind. The copy also brings along the settings that the file does not hold, such as the
  // memory models and file names.
  Tfile file(hierarchical_kernel_info_read_filename, "r");
  Trecord_reader{.fp = file.get(), .layout = Tlayout::free}(
      read.kernel_type, read.hierarchical_kernel_type, read.hierarchical_weights, read.true_dimension,
      read.hierarchical_coordinate_weights, read.hierarchical_coordinates);
  // These are not the fields of the record of the settings, whose check is another.
  check_file_content(is_kernel_type(read.kernel_type) && is_kernel_type(read.hierarchical_kernel_type), file.get());
  // Must hold before the lists are taken over, because the other methods index them by node and
  // coordinate without checking their lengths.
  check_file_content(has_sound_hierarchy(read), file.get());
  check_file_content(file_at_end_behind_white_space(file.get()), file.get());
  file.close();

  *this = std::move(read);
  // The copy carried over the flag of the previous hierarchy, which says nothing about the lists
  // from the file.
  hierarchical_coordinates_expanded = false;
  make_consistent();
  flush_info(3, " Check sum is %1.4f", get_hierarchical_weight_square_sum());
}

void Tkernel_control::write_hierarchical_kernel_info_to_file() const {
  if (hierarchical_kernel_info_write_filename.empty()) return;
  flush_info(3, "\nWriting hierarchical kernel information with check sum %1.4f to file %s.",
             get_hierarchical_weight_square_sum(), hierarchical_kernel_info_write_filename.c_str());

  Treplacing_file file(hierarchical_kernel_info_write_filename);
  const Trecord_writer write{file.get()};
  // The order of the values has to stay that in which `read_hierarchical_kernel_info_from_file`
  // takes them; only the line breaks are free.
  write(kernel_type, hierarchical_kernel_type, hierarchical_weights);
  // The second number is the length of the list of weight lists. The reader has no field of its
  // own for it and takes it as the beginning of that nested list, whose entries follow one by one
  // below.
  for (const unsigned count : {true_dimension, static_cast<unsigned>(hierarchical_coordinate_weights.size())}) {
    file_write(file.get(), count, "");
    write(line_end);
  }
  for (const std::vector<double>& weights : hierarchical_coordinate_weights) write(weights);
  write(hierarchical_coordinates);
  file.commit();
}

void Tkernel_control::init_random_hierarchical_weights(unsigned dim, unsigned nodes, double saturation, bool cyclic,
                                                       int seed, unsigned seed_offset) {
  // A single node gets all coordinates, whatever saturation was asked for.
  Trandom_deal deal{dim, nodes, saturated_dimension(dim, nodes, nodes == 1 ? 1.0 : saturation), seed, seed_offset};

  std::vector<Tcoordinates> shares(nodes);
  // The nodes must be served in rising order: `cyclic_share` shuffles `order` for those that come
  // after. `block_share` changes nothing, so there the order is irrelevant.
  for (unsigned n = 0; n < nodes; n++) shares[n] = cyclic ? deal.cyclic_share(n) : deal.block_share(n);
  set_uniform_hierarchy(*this, std::move(shares), deal.total);
}

void Tkernel_control::init_image_hierarchical_weights(unsigned patch_width, unsigned patch_height, unsigned image_width,
                                                      unsigned image_height) {
  // Has to come before the divisions by the sides of a patch.
  if (patch_width == 0 || patch_height == 0)
    flush_exit(ERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS, "The patches of an image cannot be empty.");

  // Rounded up, so the last patches may stick out of the image: a width of 28 and patches of width
  // 5 give 6 across, the last of which covers only 3 columns.
  const unsigned across = divided_upwards(image_width, patch_width);
  const unsigned down = divided_upwards(image_height, patch_height);
  // Counts whole patches, including what sticks out: 5 by 5 patches on a 28 by 28 image give 25 *
  // 36 = 900, not 784. The leading 1.0 makes the product a double, which reaches the check without
  // wrapping around. An accepted dimension is at least the number of pixels, so the pixel numbers
  // below fit into `unsigned` too.
  const unsigned dimension = checked_dimension(1.0 * patch_width * patch_height * across * down);

  std::vector<Tcoordinates> patches(std::size_t{across} * down);
  // In that image, the pixel in row 6 and column 7 has the number 6 * 28 + 7 = 175 and goes to
  // patch 6 / 5 * 6 + 7 / 5 = 7; the divisions drop the remainder.
  for (unsigned row = 0; row < image_height; row++)
    for (unsigned column = 0; column < image_width; column++)
      patches[row / patch_height * across + column / patch_width].push_back(row * image_width + column);
  set_uniform_hierarchy(*this, std::move(patches), dimension);
}

void Tkernel_control::change_random_hierarchical_weights(double spread, int seed, unsigned seed_offset) {
  // Seeded once for all nodes. The factors are drawn in a fixed order, the one of a node before
  // those of its coordinates, and changing that order changes the result for a given seed.
  init_random_generator(seed, seed_offset);
  const auto random_factor = [spread] { return (1.0 - spread) + 2.0 * spread * get_uniform_random_number(); };

  for (unsigned n = 0; n < hierarchical_coordinates.size(); n++) {
    const double factor = random_factor();
    // With a spread of 0.1 the factor lies between 0.9 and 1.1; 0.9 turns a weight of 0.5 into
    // 0.405. The square keeps the weight from becoming negative even if a spread above 1 gives a
    // negative factor, and `hierarchical_pre_kernel_function` needs that.
    hierarchical_weights[n] = factor * (factor * hierarchical_weights[n]);
    for (double& weight : hierarchical_coordinate_weights[n]) weight *= random_factor();
  }
}

void Tkernel_control::expand_hierarchical_coordinates() {
  if (true_dimension == 0)
    flush_exit(ERROR_DATA_MISMATCH, "Cannot expand deep kernel coordinates without knowing true dimension.");
  if (hierarchical_coordinates_expanded) return;
  // All nodes are checked before the first is changed, because the loop below uses the coordinates
  // as indices into vectors of length `true_dimension`.
  for (const Tcoordinates& coordinates : hierarchical_coordinates)
    if (!coordinates.empty() && coordinates.back() >= true_dimension)
      flush_exit(ERROR_DATA_MISMATCH, "Cannot expand deep kernel coordinate %u to true dimension %u.",
                 coordinates.back(), true_dimension);

  for (unsigned n = 0; n < hierarchical_coordinates.size(); n++) {
    // Starts with zeros. For a true dimension of 5, the coordinates 1 and 3 with weights 2 and 0.5
    // become the weights 0, 2, 0, 0.5, 0.
    std::vector<double> weights(true_dimension);
    for (unsigned k = 0; k < hierarchical_coordinates[n].size(); k++)
      weights[hierarchical_coordinates[n][k]] = hierarchical_coordinate_weights[n][k];
    hierarchical_coordinate_weights[n] = std::move(weights);
    // Replaced last, since the lines above still read the old list.
    hierarchical_coordinates[n] = id_permutation(true_dimension);
  }
  hierarchical_coordinates_expanded = true;
}

void Tkernel_control::shrink_hierarchical_coordinates() {
  if (!hierarchical_coordinates_expanded) return;

  for (unsigned n = 0; n < hierarchical_coordinates.size(); n++) {
    std::vector<double>& weights = hierarchical_coordinate_weights[n];
    // In an expanded node each coordinate is the index of its own weight. That holds only while
    // the zeros are still there, so the coordinates have to go before the weights. A coordinate
    // that had the weight 0 before the expansion is dropped as well.
    std::erase_if(hierarchical_coordinates[n], [&](unsigned coordinate) { return weights[coordinate] == 0.0; });
    std::erase(weights, 0.0);
  }
  hierarchical_coordinates_expanded = false;
}

void Tkernel_control::convert_to_hierarchical_data_set(const Tdataset& dataset,
                                                       std::vector<Tdataset>& node_data) const {
  node_data.clear();
  node_data.resize(dataset.size());
  for (unsigned j = 0; j < dataset.size(); j++) {
    // Comes before the samples are added, which are temporaries and end with their statement.
    node_data[j].enforce_ownership();
    for (unsigned n = 0; n < hierarchical_coordinates.size(); n++)
      node_data[j].push_back(
          node_sample(*dataset.sample(j), hierarchical_coordinates[n], hierarchical_coordinate_weights[n]));
  }
}

void Tkernel_control::convert_to_hierarchical_GPU_data_set(const std::vector<Tdataset>& node_data, Tdataset& joined,
                                                           unsigned start, unsigned stop) const {
  joined.clear();
  joined.enforce_ownership();
  // Sample `start` becomes sample 0 of `joined`, and an empty range leaves `joined` empty.
  for (unsigned j = start; j < stop; j++) {
    std::vector<double> coordinates;
    for (unsigned n = 0; n < node_data[j].size(); n++)
      for (unsigned k = 0; k < node_data[j][n].dim(); k++) coordinates.push_back(node_data[j][n].coord(k));
    joined.push_back(Tsample(coordinates, 0.0));
  }
}

void Tkernel_control::get_hierarchical_coordinate_intervals(std::vector<unsigned>& starts) const {
  starts = {0};
  // Lists of 3, 2 and 4 coordinates give 0, 3, 5, 9. There is one entry more than there are nodes,
  // so node n reaches from entry n up to entry n + 1; without nodes only the 0 remains.
  for (const Tcoordinates& coordinates : hierarchical_coordinates) starts.push_back(starts.back() + coordinates.size());
}

unsigned Tkernel_control::get_total_number_of_hierarchical_coordinates() const {
  unsigned total = 0;
  for (const Tcoordinates& coordinates : hierarchical_coordinates) total += coordinates.size();
  return total;
}

unsigned Tkernel_control::get_max_number_hierarchical_coordinates_at_nodes() const {
  std::size_t largest = 0;
  for (const Tcoordinates& coordinates : hierarchical_coordinates) largest = std::max(largest, coordinates.size());
  return largest;
}

double Tkernel_control::get_hierarchical_weight_square_sum() const {
  // Adds strictly from left to right, starting at 0, as the loop in
  // `hierarchical_pre_kernel_function` does. Another order could round differently and let H come
  // out slightly below 0.
  return std::accumulate(hierarchical_weights.begin(), hierarchical_weights.end(), 0.0);
}

// The terms are added in the order in which `weight_sum` was, and none exceeds its weight, so neither can their sum.
double hierarchical_pre_kernel_function(double weight_sum, const std::vector<double>& weights, const Tdataset& x,
                                        const Tdataset& y) {
  // For equal samples each distance is 0 and each exponential 1, so the loop repeats the additions
  // of `weight_sum` exactly and the difference is 0. With two weights of 0.5 and squared distances
  // 0 and 1, the similarity is about 0.684 and H about 0.316.
  double similarity = 0.0;
  for (unsigned n = 0; n < weights.size(); n++)
    similarity += weights[n] * std::exp(-squared_distance(*x.sample(n), *y.sample(n)));
  return weight_sum - similarity;
}

}  // namespace nimbar
