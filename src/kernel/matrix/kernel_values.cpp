// The kernel values of Tkernel for one width, and the ways to read them.

#include <algorithm>
#include <array>

#include "foundation/console.h"
#include "foundation/stopwatch.h"
#include "kernel/matrix/kernel.h"

namespace nimbar {

void Tkernel::assign(double gamma, double& build_time, double& /*transfer_time*/, double& kNN_build_time) {
  sync_threads();
  on_first_thread([&] { take_width(gamma); });
  // Rows of the other models are computed when they are asked for, and so are their neighbour
  // lists.
  if (!kernel_control.is_full_matrix_model()) return;

  {
    const Tstopwatch watch(build_time, is_first_thread());
    if (kernel_control.same_data_sets) {
      for_own_bands([&](unsigned first_row, unsigned end_row) { fill_band(first_row, end_row); });
    } else {
      for_own_rows([&](unsigned i) { fill_row(i, 0, col_set.size(), false, kernel_rows[i]); });
    }
    // Other threads mirror their bands into this thread's rows, and the padded width of the last
    // band can spill behind the last column. The zeros must therefore wait until all bands are
    // done.
    lazy_sync_threads();
    set_remainder_to_zero();
  }
  if (kernel_control.same_data_sets) {
    const Tstopwatch watch(kNN_build_time, is_first_thread());
    assign_kNN_list();
  }
}

void Tkernel::take_width(double gamma) {
  kernel_function = Tkernel_function(kernel_control.kernel_type, gamma);
  // Kernel values depend on the width and have to go. Cached pre-kernel rows do not, and stay for
  // the next width.
  kernel_cache.clear();
  for (Trow_buffers& buffers : buffers_of_thread) buffers.pair_cache.clear();
  assigned = true;
  // Set before the rows are filled, so no thread may read them until assign has returned.
  ready_rows = kernel_control.is_full_matrix_model() ? row_set.size() : 0;
}

// Computes the band up to its diagonal tile, and mirrors it into the columns above that tile while it is in the cache.
void Tkernel::fill_band(unsigned first_row, unsigned end_row) {
  // For the band of rows 32 to 63, each row gets columns 0 to 63, and columns 0 to 31 are then
  // mirrored into columns 32 to 63 of rows 0 to 31. No two bands write the same cells, so the
  // threads need no lock.
  for (unsigned i = first_row; i < end_row; i++) fill_row(i, 0, end_row, folds_labels(), kernel_rows[i]);
  vector_loops().transpose(kernel_rows[first_row], padded_length(end_row - first_row), first_row, kernel_rows.stride(),
                           kernel_rows[0] + first_row);
}

void Tkernel::set_remainder_to_zero() {
  if (col_set.size() == kernel_rows.stride()) return;
  for_own_rows([&](unsigned i) { zero_remainder(kernel_rows[i]); });
  sync_threads();
}

// Writes the blocks that hold the columns [start, stop) of row i, where start is a multiple of 8.
void Tkernel::fill_row(unsigned i, unsigned start, unsigned stop, bool with_labels, double* target,
                       const double* pre_row) const {
  // Without a given pre-kernel row, the target doubles as scratch space and the kernel function
  // may work in place.
  if (pre_row == nullptr) pre_row = pre_kernel_row(i, start, stop, target);
  const Tlabel_factors labels{row_labels_ALGD[i], with_labels ? col_labels_ALGD.data() + start : nullptr};
  kernel_function.apply(pre_row + start, padded_length(stop - start), target + start, labels);
  // Overrides whatever the function and the labels gave, so that the diagonal is exact.
  if (kernel_control.same_data_sets && start <= i && i < stop) target[i] = 1.0;
}

void Tkernel::zero_remainder(double* target) const {
  std::fill(target + col_set.size(), target + padded_length(kernel_control.max_col_set_size), 0.0);
}

void Tkernel::check_access(unsigned i) const {
  if (!assigned) flush_exit(ERROR_DATA_STRUCTURE, "Trying to access the kernel matrix without having assigned values.");
  if (i >= row_set.size())
    flush_exit(ERROR_DATA_STRUCTURE, "Trying to access kernel row %i of a kernel matrix that only has %d rows.", i,
               row_set.size());
}

// Touches neither the caches nor the thread buffers, so several threads may call it at once under
// every model.
double Tkernel::compute_entry(unsigned i, unsigned j) const {
  check_access(i);
  if (kernel_control.same_data_sets && i == j) return 1.0;
  const double value = kernel_function(pre_kernel_entry(i, j));
  return folds_labels() ? value * (row_labels_ALGD[i] * col_labels_ALGD[j]) : value;
}

const double* Tkernel::row_on_demand(unsigned i) {
  check_access(i);
  if (is_cached()) return row_from_cache(i);
  // What is left is a kernel without storage, and its whole rows are offered only on top of a
  // stored pre-kernel.
  if (!kernel_control.is_full_matrix_pre_model()) flush_exit(ERROR_UNSPECIFIED, "Undefined kernel mode!");
  return row_from_pair_buffers(i);
}

const double* Tkernel::row_from_cache(unsigned i) {
  // Asked before the insert, which makes the row present in either case.
  const bool is_hit = kernel_cache.exists(i);
  double* slot = kernel_rows[kernel_cache.insert(i)];
  if (is_hit) return slot;

  const double* pre_row = kernel_control.memory_model_pre_kernel == CACHE ? pre_row_from_cache(i) : nullptr;
  fill_row(i, 0, col_set.size(), folds_labels(), slot, pre_row);
  zero_remainder(slot);
  // Done while the row is at hand, since a later row may take over its slot.
  find_kNNs(i, slot);
  return slot;
}

const double* Tkernel::row_from_pair_buffers(unsigned i) {
  Trow_buffers& buffers = buffers_of_thread[thread_id()];
  const bool is_hit = buffers.pair_cache.exists(i);
  // Requests for rows 5, 9, 5 and 7 put row 7 into the buffer of row 9.
  double* buffer = buffers.pair[buffers.pair_cache.insert(i)].data();
  if (is_hit) return buffer;

  fill_row(i, 0, col_set.size(), folds_labels(), buffer);
  zero_remainder(buffer);
  return buffer;
}

const double* Tkernel::row(unsigned i, unsigned start, unsigned stop) {
  return is_ready(i) ? kernel_rows[i] : range_from_buffer(i, start, stop, false);
}

const double* Tkernel::range_from_buffer(unsigned i, unsigned start, unsigned stop, bool with_labels) {
  check_access(i);
  double* buffer = buffers_of_thread[thread_id()].range.data();
  stop = std::min(stop, col_set.size());
  // For the columns [13, 21) the fill starts at 8 and writes columns 8 to 23. Whole blocks can run
  // past the last column, so the zeros are written afterwards.
  if (start < stop) fill_row(i, start - start % block_length, stop, with_labels, buffer);
  zero_remainder(buffer);
  return buffer;
}

void Tkernel::add_rows(std::span<const Trow_multiple> multiples, const Tthread_chunk& columns, double* target) {
  // Spares a thread without columns from computing rows for nothing.
  if (columns.length == 0) return;

  // Stored rows are added several at a time. The others are gone when the next one is computed.
  std::array<Tscaled_row, 64> batch;
  const std::size_t batch_size = kernel_control.is_full_matrix_model() ? batch.size() : 1;
  const auto values_of = [&](unsigned i) {
    if (is_ready(i) || (is_cached() && kernel_control.same_data_sets)) return row(i);
    return range_from_buffer(i, columns.start_index, columns.stop_index, folds_labels());
  };

  // With 150 multiples, stored rows are added in batches of 64, 64 and 22, the others one by one.
  for (std::size_t done = 0; done < multiples.size(); done += batch_size) {
    const std::size_t count = std::min(batch_size, multiples.size() - done);
    for (std::size_t r = 0; r < count; r++)
      batch[r] = {values_of(multiples[done + r].index) + columns.start_index, multiples[done + r].factor};
    vector_loops().add_scaled(batch.data(), count, columns.length_aligned(), target + columns.start_index);
  }
}

}  // namespace nimbar
