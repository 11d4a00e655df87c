// The pre-kernel of Tkernel. Rows are written in whole blocks from a multiple of 8; what that leaves behind the last
// column means nothing.

#include <algorithm>

#include "kernel/matrix/kernel.h"

namespace nimbar {

void Tkernel::pre_assign() {
  if (kernel_control.is_full_matrix_pre_model()) {
    for_own_rows([&](unsigned i) {
      const unsigned length = kernel_control.same_data_sets ? Tmatrix_store::length_in_triangle(i) : col_set.size();
      compute_pre_kernel_row(i, 0, std::min(length, col_set.size()), pre_kernel_rows[i]);
    });
  }
  lazy_sync_threads();
}

double Tkernel::compute_pre_kernel_entry(unsigned i, unsigned j) const {
  if (!hierarchical_kernel) return squared_distance(row_set[i], col_set[j]);
  return hierarchical_pre_kernel_function(hierarchical_weight_sum, kernel_control.hierarchical_weights,
                                          hierarchical_row_set[i], hierarchical_col_set[j]);
}

void Tkernel::compute_pre_kernel_row(unsigned i, unsigned start, unsigned stop, double* target) const {
  if (hierarchical_kernel) {
    for (unsigned j = start; j < stop; j++) target[j] = compute_pre_kernel_entry(i, j);
  } else {
    col_set.squared_distances(row_set[i], start, stop, target);
  }
}

double Tkernel::pre_kernel_entry(unsigned i, unsigned j) const {
  if (!kernel_control.is_full_matrix_pre_model()) return compute_pre_kernel_entry(i, j);
  return kernel_control.same_data_sets && j > i ? pre_kernel_rows[j][i] : pre_kernel_rows[i][j];
}

// The stored row if that has the columns, else the scratch row with the columns filled in.
const double* Tkernel::pre_kernel_row(unsigned i, unsigned start, unsigned stop, double* scratch) const {
  if (!kernel_control.is_full_matrix_pre_model()) {
    compute_pre_kernel_row(i, start, stop, scratch);
    return scratch;
  }
  if (!kernel_control.same_data_sets || stop <= Tmatrix_store::length_in_triangle(i)) return pre_kernel_rows[i];
  for (unsigned j = start; j < stop; j++) scratch[j] = pre_kernel_entry(i, j);
  return scratch;
}

const double* Tkernel::pre_row_from_cache(unsigned i) {
  const bool is_hit = pre_kernel_cache.exists(i);
  double* slot = pre_kernel_rows[pre_kernel_cache.insert(i)];
  if (!is_hit) compute_pre_kernel_row(i, 0, col_set.size(), slot);
  return slot;
}

}  // namespace nimbar
