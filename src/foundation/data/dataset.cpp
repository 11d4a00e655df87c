/*
 * Keeps a data set as a list of pointers to samples, next to shared stores that hold the samples
 * themselves. Owning sets put their samples into a store of their own, while copies and subsets
 * take over pointers and a share in the stores, so that a sample lives until the last set using
 * its store lets go. Reordering and selecting therefore move pointers, not samples. Whenever a set
 * changes its content, the stores must keep covering the pointers, which decides the order of
 * steps in many methods.
 */
#include "foundation/data/dataset.h"

#include <algorithm>
#include <list>

#include "foundation/console.h"
#include "foundation/merge_sort.h"
#include "foundation/random.h"

namespace nimbar {

// The samples of one owning set. They have one reference count in common, so borrowing a sample costs only a pointer.
struct Tdataset::Tstore {
  // The dense samples of `block` may keep their coordinates in parts of this, which spares an allocation for each.
  Tpadded_array coordinates;
  // Declared after `coordinates` and so destroyed before it, while the memory its samples may
  // refer to still exists.
  Tlarge_vector<Tsample> block;  // made in one go, and never resized
  std::list<Tsample> appended;   // pushed back later; a list leaves their addresses as they are
};

Tdataset::Tdataset(const double* x, unsigned size, unsigned dim, const double* labels, bool column_major) {
  // For 3 samples of dimension 2, coordinate 1 of sample 1 is x[1 * 2 + 1 * 1] = x[3] by rows and
  // x[1 * 1 + 1 * 3] = x[4] by columns.
  const std::size_t sample_stride = column_major ? 1 : dim;
  const std::size_t coordinate_stride = column_major ? size : 1;
  check_array_length(dim);
  Tpadded_array all_coordinates(size * padded_length<std::size_t>(dim));
  Tlarge_vector<Tsample> block;
  block.reserve(size);
  for (std::size_t i = 0; i < size; i++) {
    Tpadded_array coordinates = all_coordinates.part(i * padded_length(dim), dim);
    for (std::size_t j = 0; j < dim; j++) coordinates[j] = x[i * sample_stride + j * coordinate_stride];
    Tsample& sample = block.emplace_back(std::move(coordinates));
    sample.label = labels != nullptr ? labels[i] : 0.0;
    sample.labeled = labels != nullptr;
  }
  // The samples refer to parts of `all_coordinates`, so both must go into the same store.
  own(std::move(block), std::move(all_coordinates));
}

// Leaves out `owns_samples_`, which thus takes its default of false and makes the copy a borrowing
// one.
Tdataset::Tdataset(const Tdataset& other)
    : samples(other.samples), stores(other.stores), original_labels(other.original_labels) {}

Tdataset& Tdataset::operator=(const Tdataset& other) {
  flush_info(5, "\nCopying an object of type Tdataset of size %d.", other.size());
  copy(other);
  return *this;
}

// The pointers go before the stores they point into. The samples themselves are freed only if no
// other set shares the store.
Tdataset::~Tdataset() {
  flush_info(5, "\nDestroying an object of type Tdataset of size %d ...", size());
  samples.clear();
  stores.clear();
  flush_info(5, "\nTdataset destroyed.");
}

// The flag is replaced too: an owning set that is cleared becomes a borrowing one, and then
// refuses samples passed by value.
void Tdataset::clear() { *this = Tdataset(); }

void Tdataset::copy(const Tdataset& other) {
  if (&other == this) return;
  // The duplicate takes its share in the stores before this set gives up its own, so `other` may
  // be a set that borrows from this one.
  Tdataset duplicate(other);
  if (owns_samples_) duplicate.enforce_ownership();
  *this = std::move(duplicate);
}

// A sample that is listed twice becomes two separate copies. Sets that share the old samples keep
// them unchanged.
void Tdataset::enforce_ownership() {
  if (owns_samples_) return;
  flush_info(5, "\nEnforcing ownership for an object of type Tdataset of size %d.", size());
  Tlarge_vector<Tsample> block;
  block.reserve(size());
  for (const Tsample* sample : samples) block.push_back(*sample);
  own(std::move(block));
}

// Replaces the samples of the set by those of the block, whose coordinates may be parts of `coordinates`.
void Tdataset::own(Tlarge_vector<Tsample> block, Tpadded_array coordinates) {
  const auto store = std::make_shared<Tstore>(Tstore{std::move(coordinates), std::move(block), {}});
  samples.resize(store->block.size());
  for (unsigned i = 0; i < size(); i++) samples[i] = &store->block[i];
  // May free the old samples, so it comes after the pointers have been turned to the new block.
  stores = {store};
  owns_samples_ = true;
}

unsigned Tdataset::dim() const {
  unsigned largest = 0;
  for (const Tsample* sample : samples) largest = std::max(largest, sample->dim());
  return largest;
}

Tsample* Tdataset::sample(unsigned i) const {
  check_position(i);
  samples[i]->block();
  return samples[i];
}

void Tdataset::check_position(unsigned i) const {
  if (i >= size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to access sample %d in a dataset containing only %d samples.", i, size());
}

void Tdataset::push_back(Tsample* sample) {
  if (owns_samples_)
    append_own(*sample);
  else
    samples.push_back(sample);
}

// A borrowing set has no store of its own: `append_own` would add the sample to a store that
// belongs to another set. A default-constructed set counts as borrowing.
void Tdataset::push_back(Tsample sample) {
  if (!owns_samples_)
    flush_exit(ERROR_DATA_STRUCTURE, "Trying to push a sample into a data set, that does not own its samples.");
  append_own(std::move(sample));
}

void Tdataset::push_back(const Tdataset& other) {
  const unsigned count = other.size();  // the other set may be this one
  flush_info(5, "\nAppending a dataset of size %d to a dataset of size %d.", count, size());
  if (!owns_samples_) {
    // If `other` is this set, every store is found already, so the vector does not grow while the
    // loop walks over it.
    for (const std::shared_ptr<Tstore>& store : other.stores)
      if (std::ranges::count(stores, store) == 0) stores.push_back(store);
  }
  // Appending a set of 3 to itself ends at 6 samples; with `other.size()` as the bound, the end
  // would move away with each step.
  for (unsigned i = 0; i < count; i++) push_back(other.sample(i));
}

void Tdataset::append_own(Tsample sample) {
  // An owning set whose content was moved away keeps its flag but has no store left.
  if (stores.empty()) stores.push_back(std::make_shared<Tstore>());
  samples.push_back(&stores.front()->appended.emplace_back(std::move(sample)));
}

void Tdataset::create_subset(Tdataset& target, const Tsubset_info& positions, bool take_ownership) const {
  // Frees the old content early, but not if the target is this set, whose samples are still to be
  // selected from.
  if (&target != this) target.clear();
  target = subset(positions);
  if (take_ownership) target.enforce_ownership();
  target.original_labels = target.find_binary_labels().value_or(Tlabel_triple{});
}

Tdataset Tdataset::subset(const Tsubset_info& positions) const {
  Tdataset part;
  // Shares whole stores, so even a subset of one sample keeps all samples of its source alive.
  part.stores = stores;
  part.samples.reserve(positions.size());
  for (const unsigned i : positions) {
    if (i >= size())
      flush_exit(ERROR_DATA_STRUCTURE, "Trying to get sample number %i of a dataset of size %d", i, size());
    part.samples.push_back(samples[i]);
  }
  return part;
}

std::vector<unsigned> Tdataset::get_sample_numbers() const {
  std::vector<unsigned> numbers(size());
  std::ranges::transform(samples, numbers.begin(), &Tsample::number);
  return numbers;
}

void Tdataset::sort_by_number() {
  std::vector<unsigned> numbers = get_sample_numbers();
  Tsubset_info order = id_permutation(size());
  // Sorting the numbers carries the positions along: numbers 7, 3, 5 turn the order 0, 1, 2 into
  // 1, 2, 0.
  merge_sort_up(numbers, order);
  apply_permutation(samples, order);
}

void Tdataset::check_whether_complete_and_ordered() const {
  for (unsigned i = 0; i < size(); i++)
    if (samples[i]->number != i)
      flush_exit(ERROR_DATA_STRUCTURE, "Dataset of size %d is either not complete or not ordered.", size());
}

std::vector<double> Tdataset::get_column(unsigned j) const {
  std::vector<double> column(size());
  for (unsigned i = 0; i < size(); i++) column[i] = samples[i]->coord(j);
  return column;
}

std::unique_ptr<double[]> Tdataset::convert_to_array(unsigned start, unsigned end) const {
  // Comes before the range check, so an empty part gives null wherever it lies, even beyond the
  // end.
  if (end == start) return nullptr;
  if (end < start || end > size())
    flush_exit(ERROR_DATA_STRUCTURE, "Cannot convert described part of dataset to array");

  const std::size_t row_length = dim();
  // The array starts out as zeros, which stay wherever a sample stores no value. Rows are as long
  // as the dimension of the whole set, not just of this part.
  auto array = std::make_unique<double[]>(row_length * (end - start));
  for (unsigned i = start; i < end; i++) {
    double* row = array.get() + (i - start) * row_length;
    samples[i]->for_each_stored([&](unsigned j, double value) { row[j] = value; });
  }
  return array;
}

// Compares the samples by value and in order; ownership and original labels do not count.
bool Tdataset::operator==(const Tdataset& other) const {
  return std::ranges::equal(samples, other.samples, [](const auto& x, const auto& y) { return *x == *y; });
}

}  // namespace nimbar
