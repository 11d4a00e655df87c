/*
 * Lays out the rows of a matrix in one allocation and reports its size. The shape, rectangle or
 * staircase, is set first, because the offsets and thus the memory needed follow from it. Memory
 * is replaced only when it is too small, so old entries can survive and must be overwritten before
 * they are read.
 */
#include "kernel/matrix/matrix_store.h"

#include "foundation/console.h"

namespace nimbar {

void Tmatrix_store::reserve_matrix(unsigned memory_model, unsigned rows, unsigned columns, bool lower_triangle) {
  if (memory_model != EMPTY && (rows == 0 || columns == 0))
    flush_exit(ERROR_DATA_STRUCTURE,
               "Memory model for kernel matrix should be EMPTY since:\nrow_size = %d\ncol_size = %d", rows, columns);
  if (memory_model == CACHE && lower_triangle)
    flush_exit(ERROR_DATA_STRUCTURE, "The kernel matrix memory model %d is not available for triangular matrices.",
               memory_model);
  clear_matrix(memory_model);
  if (memory_model == EMPTY) return;

  check_array_length(rows);
  check_array_length(columns);
  is_triangle = lower_triangle;
  stride_ = padded_length(columns);
  // The offset of the row behind the last one is the total size. A triangle of 100 rows, padded to
  // 104, needs (3 * 32 / 2 + 8) * 128 = 7168 entries: 1024 + 2048 + 3072 for the full bands and 8
  // * 128 for the last.
  if (const std::size_t size = offset_of(padded_length(rows)); size > entries.size()) {
    entries = {};  // so that the old and the new matrix are never held together
    entries = Tpadded_array(size);
  }
  number_of_rows = rows;
  report_size(memory_model, columns);
}

void Tmatrix_store::report_size(unsigned model, unsigned columns) const {
  const unsigned rows = number_of_rows;
  const unsigned aligned = padded_length(columns);
  if (is_triangle) {
    if (model == LINE_BY_LINE) flush_info(4, "\nTriangular matrix of size %d built.", columns);
  } else if (model == LINE_BY_LINE) {
    flush_info(4, "\nRectengular matrix of size %d x %d (aligned %d x %d) built.", rows, columns, rows, aligned);
  } else if (model == BLOCK) {
    flush_info(4, "\nBlocked rectengular matrix of size %d x %d (aligned %d x %d) built.", rows, columns, rows,
               aligned);
  } else {
    flush_info(4, "\nRectengular cache matrix of size %d x %d (aligned %d x %d) built.", rows, columns, rows, aligned);
  }
}

void Tmatrix_store::clear_matrix(unsigned model) {
  if (model == LINE_BY_LINE) flush_info(4, "\nDeallocating matrix with %d rows.", number_of_rows);
  if (model == BLOCK) flush_info(4, "\nDeallocating blocked matrix with %d rows.", number_of_rows);
  if (model == CACHE) flush_info(4, "\nDeallocating cache matrix with %d rows.", number_of_rows);
  // The allocation stays. The count serves only the messages, and row access does not consult it.
  number_of_rows = 0;
}

}  // namespace nimbar
