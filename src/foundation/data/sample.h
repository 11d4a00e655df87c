#pragma once

#include <atomic>
#include <cstdio>
#include <span>
#include <vector>

#include "foundation/io/file_types.h"
#include "foundation/padded_array.h"

namespace nimbar {

// What the readers of data-file lines return.
enum SAMPLE_READ_RESULTS : unsigned { SAMPLE_READ = 0, SAMPLE_END_OF_FILE = 2, SAMPLE_TYPE_NOT_PROBED = 3 };

// Data files hold six digits; samples that a model depends on must read back as they are.
enum class Tdigits { six, exact };

// One data point, stored dense (CSV) or sparse (LSV). Coordinates that are not stored are 0.
class Tsample {
 public:
  Tsample() = default;
  Tsample(unsigned type, unsigned dim);
  Tsample(const double* coordinates, unsigned dim, double sample_label);
  Tsample(const std::vector<double>& coordinates, double sample_label);
  explicit Tsample(Tpadded_array coordinates);
  Tsample(const Tsample& source, unsigned type);  // sparse for LSV, dense for the other types
  explicit Tsample(const Tsample* source) : Tsample(*source) {}
  Tsample(const Tsample& source);
  Tsample(Tsample&& source) noexcept;
  Tsample& operator=(Tsample source);
  ~Tsample();

  void create(unsigned dim);
  void create();
  void destroy();
  void copy(const Tsample* source) { *this = *source; }

  unsigned sample_type() const { return sample_type_; }
  bool is_dense() const { return sample_type_ == CSV; }
  unsigned dim() const { return dim_; }
  unsigned dim_aligned() const { return padded_length(dense_coords_.size()); }
  double squared_norm() const { return squared_norm_; }

  double coord(unsigned i) const;
  void change_coord(unsigned i, double value);
  std::span<const double> dense_coords() const { return dense_coords_; }
  const std::vector<unsigned>& sparse_indices() const { return sparse_indices_; }
  const std::vector<double>& sparse_values() const { return sparse_values_; }
  std::span<const double> stored_values() const { return is_dense() ? dense_coords() : sparse_values_; }

  // Calls visit(i, value) for the stored coordinates, in ascending order.
  template <class Tvisit>
  void for_each_stored(Tvisit visit) const {
    for (unsigned i = 0; i < dense_coords_.size(); i++) visit(i, dense_coords_[i]);
    for (unsigned k = 0; k < sparse_indices_.size(); k++) visit(sparse_indices_[k], sparse_values_[k]);
  }

  // A sample that a data set has handed out is blocked: `destroy` and assignment refuse it. Any thread may block.
  bool blocked() const { return blocked_.load(std::memory_order_relaxed); }
  void block() const {
    if (!blocked()) blocked_.store(true, std::memory_order_relaxed);
  }

  // The samples that the following functions return have number 0 and weight 1.
  // Keeps the listed coordinates, whose indices must increase. A dense sample numbers them anew from 0; a sparse one
  // leaves them their indices.
  Tsample project(const std::vector<unsigned>& indices) const;
  bool operator==(const Tsample& other) const;
  friend double operator*(const Tsample& x, const Tsample& y);
  friend Tsample operator*(double factor, const Tsample& x);
  friend Tsample operator*(const std::vector<double>& factors, const Tsample& x);
  // Of a sparse sample only the stored coordinates are shifted.
  friend Tsample operator+(const std::vector<double>& shifts, const Tsample& x);

  // One line of a data file of the given type. With exact digits, only a line that `write_to_file` writes with them.
  unsigned read_from_file(FILE* fp, unsigned type, unsigned& dim, Tdigits digits = Tdigits::six);
  unsigned get_dim_from_file(FILE* fp, unsigned type, unsigned& dim) const;
  void write_to_file(FILE* fp, unsigned type, unsigned dim, Tdigits digits = Tdigits::six) const;

  double label = 0.0;
  bool labeled = true;
  double weight = 1.0;
  unsigned number = 0;

 private:
  template <class Tmap>
  Tsample mapped(Tmap map) const;
  void make_dense(unsigned dim);
  void append_entry(unsigned i, double value);
  double& entry_for(unsigned i);
  void update_squared_norm();
  void swap(Tsample& other) noexcept;
  void check_not_blocked() const;
  void trace_deletion() const;

  unsigned sample_type_ = LSV;
  unsigned dim_ = 0;
  double squared_norm_ = 0.0;
  Tpadded_array dense_coords_;
  std::vector<double> sparse_values_;
  std::vector<unsigned> sparse_indices_;  // strictly increasing
  mutable std::atomic<bool> blocked_ = false;
};

}  // namespace nimbar
