#pragma once

#include <cstddef>

#include "foundation/padded_array.h"
#include "kernel/settings/kernel_control.h"

namespace nimbar {

// The rows of a kernel or pre-kernel matrix, or the slots of its cache. Under every memory model they lie in one
// allocation, each starting on a cache line. It is kept for the next matrix, with whatever it holds, since the system
// would clear fresh pages for every cell.
//
// A lower triangle is a staircase: the rows form bands of `band_height`, and each row runs to the end of the square
// tile in which its band meets the diagonal.
class Tmatrix_store {
 public:
  static constexpr unsigned band_height = 32;

  void reserve_matrix(unsigned memory_model, unsigned rows, unsigned columns, bool lower_triangle);
  void clear_matrix(unsigned model);

  double* operator[](unsigned row) { return entries.data() + offset_of(row); }
  const double* operator[](unsigned row) const { return entries.data() + offset_of(row); }

  // From one row of a rectangle to the next. A rectangle also has room for the rows up to a whole block.
  std::size_t stride() const { return stride_; }
  static unsigned length_in_triangle(unsigned row) { return (row / band_height + 1) * band_height; }

 private:
  std::size_t offset_of(std::size_t row) const {
    if (!is_triangle) return row * stride_;
    const std::size_t band = row / band_height;
    return (band * band_height / 2 + row % band_height) * length_in_triangle(row);
  }
  void report_size(unsigned model, unsigned columns) const;

  Tpadded_array entries;
  unsigned number_of_rows = 0;
  std::size_t stride_ = 0;
  bool is_triangle = false;
};

}  // namespace nimbar
