/*
 * Keeps a data point either as a padded dense array or as parallel lists of increasing indices and
 * values, and computes with both. The squared norm is cached, so whatever writes coordinates must
 * update it too. Scaling, shifting and sparse projection go through mapped, which builds a new
 * sample from the stored coordinates. Assignment, moving and create replace the content by swap,
 * which leaves the block alone; assignment and destroy test the block first.
 */
#include "foundation/data/sample.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "foundation/console.h"
#include "foundation/simd/vector_loops.h"

namespace nimbar {

namespace {

double sum_of_squares(std::span<const double> values) {
  return std::inner_product(values.begin(), values.end(), values.begin(), 0.0);
}

// Walks both index lists once, as in a merge, which needs them increasing. Indices 1, 4 against 4,
// 7 skip the 1 and multiply only at 4.
double sparse_dot(const Tsample& x, const Tsample& y) {
  const std::vector<unsigned>& x_indices = x.sparse_indices();
  const std::vector<unsigned>& y_indices = y.sparse_indices();
  double sum = 0.0;
  for (std::size_t i = 0, j = 0; i < x_indices.size() && j < y_indices.size();) {
    if (x_indices[i] < y_indices[j])
      i++;
    else if (y_indices[j] < x_indices[i])
      j++;
    else
      sum += x.sparse_values()[i++] * y.sparse_values()[j++];
  }
  return sum;
}

double mixed_dot(const Tsample& sparse, std::span<const double> dense) {
  const std::vector<unsigned>& indices = sparse.sparse_indices();
  double sum = 0.0;
  // Once an index lies past the dense end, all later ones do too, and they add nothing.
  for (std::size_t k = 0; k < indices.size() && indices[k] < dense.size(); k++)
    sum += sparse.sparse_values()[k] * dense[indices[k]];
  return sum;
}

}  // namespace

Tsample::Tsample(unsigned type, unsigned dim) {
  flush_info(7, "\nCreating an empty sample of type %d and dimension %d.", type, dim);
  // make_dense stores every dense type as CSV. For the other types dim is not used, and the sample
  // starts with dimension 0.
  if (is_dense_data_type(type)) make_dense(dim);
  labeled = type != NLA;
}

Tsample::Tsample(const double* coordinates, unsigned dim, double sample_label) {
  make_dense(dim);
  std::copy_n(coordinates, dim, dense_coords_.data());
  update_squared_norm();
  label = sample_label;
}

Tsample::Tsample(const std::vector<double>& coordinates, double sample_label)
    : Tsample(coordinates.data(), coordinates.size(), sample_label) {}

// Relies on dim_ being declared before dense_coords_, so that the size is read before the array is
// moved from.
Tsample::Tsample(Tpadded_array coordinates)
    : sample_type_(CSV), dim_(coordinates.size()), dense_coords_(std::move(coordinates)) {
  update_squared_norm();
}

Tsample::Tsample(const Tsample& source, unsigned type) {
  flush_info(7, "\nCreating a sample of type %d and dimension %d from sample with number %d.", type, source.dim_,
             source.number);
  if (source.sample_type_ == (type == LSV ? LSV : CSV)) {
    copy(&source);
    return;
  }

  if (type == LSV) {
    source.for_each_stored([&](unsigned i, double value) {
      if (value != 0.0) append_entry(i, value);
    });
  } else {
    make_dense(source.dim_);
    source.for_each_stored([&](unsigned i, double value) { dense_coords_[i] = value; });
  }
  label = source.label;
  labeled = type != NLA;
  weight = source.weight;
  number = source.number;
  // append_entry has set dim_ just past the last nonzero coordinate. For (3, 0, 0) that is 1, and
  // this restores 3.
  dim_ = source.dim_;
  squared_norm_ = source.squared_norm_;
}

// blocked_ is not copied, so a copy of a blocked sample can be assigned to and destroyed.
Tsample::Tsample(const Tsample& source)
    : label(source.label),
      labeled(source.labeled),
      weight(source.weight),
      number(source.number),
      sample_type_(source.sample_type_),
      dim_(source.dim_),
      squared_norm_(source.squared_norm_),
      dense_coords_(source.dense_coords_),
      sparse_values_(source.sparse_values_),
      sparse_indices_(source.sparse_indices_) {
  if (!flush_info_will_show(7)) return;
  flush_info(
      "\nCopying a sample of type %d and dimension %d from a pointer to a sample with number %d and squared norm %f",
      sample_type_, dim_, number, squared_norm_);
  const double actual_norm = sum_of_squares(stored_values());
  if (actual_norm != squared_norm_)
    flush_warn(7, "Norm of copied sample is %f but it should be %f.", actual_norm, squared_norm_);
}

// Leaves the source as an empty sparse sample. Being noexcept, it lets a growing std::vector move
// samples instead of copying them.
Tsample::Tsample(Tsample&& source) noexcept { swap(source); }

// The parameter is a sample of its own, so self-assignment works, and the old content goes away
// with it.
Tsample& Tsample::operator=(Tsample source) {
  check_not_blocked();
  swap(source);
  return *this;
}

Tsample::~Tsample() { trace_deletion(); }

void Tsample::create(unsigned dim) {
  create();
  make_dense(dim);
}

void Tsample::create() {
  Tsample().swap(*this);
  // swap has not touched the block, so without this a reused sample would stay blocked.
  blocked_.store(false, std::memory_order_relaxed);
}

void Tsample::destroy() {
  check_not_blocked();
  trace_deletion();
  dense_coords_ = {};
  sparse_values_.clear();
  sparse_indices_.clear();
}

double Tsample::coord(unsigned i) const {
  // A dense sample asked past its end falls through to its empty index list and gives 0.
  if (i < dense_coords_.size()) return dense_coords_[i];
  const auto entry = std::ranges::lower_bound(sparse_indices_, i);
  return entry != sparse_indices_.end() && *entry == i ? sparse_values_[entry - sparse_indices_.begin()] : 0.0;
}

void Tsample::change_coord(unsigned i, double value) {
  if (is_dense() && i >= dense_coords_.size())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to change coordinate %d of a csv sample of dimension %d", i, dim_);

  double& coordinate = is_dense() ? dense_coords_[i] : entry_for(i);
  // Must come before the coordinate is overwritten, as it takes out the old square. In (3, 4),
  // changing 3 to 5 gives 25 + (25 - 9) = 41. The norm is not summed anew, so it is exact only up
  // to rounding.
  squared_norm_ = value * value + (squared_norm_ - coordinate * coordinate);
  coordinate = value;
}

Tsample Tsample::project(const std::vector<unsigned>& indices) const {
  if (!is_dense()) {
    Tsample projection = mapped([&](unsigned i, double value) {
      return std::ranges::binary_search(indices, i) ? std::optional(value) : std::nullopt;
    });
    // The constructor used for dense samples leaves labeled true, and this makes the sparse result
    // agree.
    projection.labeled = true;
    return projection;
  }

  std::vector<double> coordinates;
  coordinates.reserve(indices.size());
  for (const unsigned i : indices)
    if (i < dense_coords_.size()) coordinates.push_back(dense_coords_[i]);
  return {coordinates, label};
}

bool Tsample::operator==(const Tsample& other) const {
  if (sample_type_ != other.sample_type_ || dim_ != other.dim_ || label != other.label || labeled != other.labeled)
    return false;
  if (is_dense()) flush_info(6, "\nComparing two samples of dimension %d coordinate wise.", dim_);
  // The index lists of dense samples are both empty. In sparse ones, a stored 0 differs from a
  // missing entry.
  return sparse_indices_ == other.sparse_indices_ && std::ranges::equal(stored_values(), other.stored_values());
}

double operator*(const Tsample& x, const Tsample& y) {
  if (!x.is_dense()) return y.is_dense() ? mixed_dot(x, y.dense_coords()) : sparse_dot(x, y);
  if (!y.is_dense()) return mixed_dot(y, x.dense_coords());
  // Runs on into the padding, so a shorter sample needs zeros there for the sum to be right.
  return vector_loops().dot(x.dense_coords_.data(), y.dense_coords_.data(), std::min(x.dim_aligned(), y.dim_aligned()));
}

Tsample operator*(double factor, const Tsample& x) {
  // With factor 0 a sparse sample would store nothing but zeros, so its entries are dropped and
  // its dimension becomes 0.
  const bool keeps_coordinates = x.is_dense() || factor != 0.0;
  Tsample product = x.mapped(
      [&](unsigned, double value) { return keeps_coordinates ? std::optional(factor * value) : std::nullopt; });
  if (keeps_coordinates) product.dim_ = x.dim_;
  product.squared_norm_ = factor * factor * x.squared_norm_;
  return product;
}

Tsample operator*(const std::vector<double>& factors, const Tsample& x) {
  return x.mapped(
      [&](unsigned i, double value) { return i < factors.size() ? std::optional(factors[i] * value) : std::nullopt; });
}

Tsample operator+(const std::vector<double>& shifts, const Tsample& x) {
  // The return type is spelled out because the branches return a double and optionals. A shift of
  // -3 on a sparse 3 drops the entry.
  return x.mapped([&](unsigned i, double value) -> std::optional<double> {
    if (i >= shifts.size()) return value;
    const double sum = shifts[i] + value;
    return sum != 0.0 ? std::optional(sum) : std::nullopt;
  });
}

// A sample of the same storage and label, with map(i, value) for every stored coordinate. Where that gives nothing, a
// dense sample has 0 and a sparse one no entry.
template <class Tmap>
Tsample Tsample::mapped(Tmap map) const {
  // A sparse image starts with dimension 0 and grows with append_entry, so it ends at its last
  // kept entry.
  Tsample image(sample_type_, is_dense() ? dim_ : 0);
  for_each_stored([&](unsigned i, double value) {
    const std::optional<double> new_value = map(i, value);
    if (is_dense())
      image.dense_coords_[i] = new_value.value_or(0.0);
    else if (new_value)
      image.append_entry(i, *new_value);
  });
  image.update_squared_norm();
  image.label = label;
  image.labeled = labeled;
  return image;
}

// Leaves the sparse lists alone, so the sample must be new or just reset; otherwise
// for_each_stored would visit both storages.
void Tsample::make_dense(unsigned dim) {
  check_array_length(dim);
  dense_coords_ = Tpadded_array(dim);
  sample_type_ = CSV;
  dim_ = dim;
}

// The caller must pass an i larger than all indices so far, as the binary searches and sparse_dot
// depend on that order.
void Tsample::append_entry(unsigned i, double value) {
  sparse_indices_.push_back(i);
  sparse_values_.push_back(value);
  dim_ = i + 1;
}

// The value of a sparse coordinate, for which an entry is made if there is none.
double& Tsample::entry_for(unsigned i) {
  // With indices 1, 4 and dimension 5, index 2 is inserted at k = 1 and the dimension stays 5,
  // while 7 goes to the end and makes it 8. The returned reference holds only until the next
  // insertion.
  const std::size_t k = std::ranges::lower_bound(sparse_indices_, i) - sparse_indices_.begin();
  if (k == sparse_indices_.size() || sparse_indices_[k] != i) {
    sparse_indices_.insert(sparse_indices_.begin() + k, i);
    sparse_values_.insert(sparse_values_.begin() + k, 0.0);
    dim_ = std::max(dim_, i + 1);
  }
  return sparse_values_[k];
}

void Tsample::update_squared_norm() { squared_norm_ = sum_of_squares(stored_values()); }

// Leaves out `blocked_`, which protects the address that was handed out and not the content.
void Tsample::swap(Tsample& other) noexcept {
  std::swap(label, other.label);
  std::swap(labeled, other.labeled);
  std::swap(weight, other.weight);
  std::swap(number, other.number);
  std::swap(sample_type_, other.sample_type_);
  std::swap(dim_, other.dim_);
  std::swap(squared_norm_, other.squared_norm_);
  std::swap(dense_coords_, other.dense_coords_);
  std::swap(sparse_values_, other.sparse_values_);
  std::swap(sparse_indices_, other.sparse_indices_);
}

void Tsample::check_not_blocked() const {
  if (blocked()) flush_exit(ERROR_DATA_STRUCTURE, "Trying to destroy blocked sample with number %d.", number);
}

void Tsample::trace_deletion() const {
  // Default and moved-from samples have dimension 0 and leave no message.
  if (dim_ == 0) return;
  flush_info(7, "\nDeleting a sample of type %d, dimension %d, label %1.4f, and number %d.", sample_type_, dim_, label,
             number);
}

}  // namespace nimbar
