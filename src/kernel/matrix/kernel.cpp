/*
 * Prepares the two stores behind a kernel matrix, one for pre-kernel values and one for kernel
 * values, and brings in the samples. Reserving first makes the memory models agree, then sizes the
 * stores, caches, thread buffers and neighbour lists. A load replaces the samples, voids what was
 * derived from the old ones and lets the team compute the pre-kernel if it is stored. Kernel
 * values can be read only after a width has been assigned to the loaded samples.
 */
#include "kernel/matrix/kernel.h"

#include <algorithm>
#include <cstdint>

#include "foundation/console.h"
#include "foundation/random.h"
#include "foundation/stopwatch.h"

namespace nimbar {

namespace {

// The copy has room for whole blocks, because fill_row passes the column labels to a vector loop
// that runs up to a padded length.
Tpadded_array take_labels(const Tdataset& dataset) {
  check_array_length(dataset.size());
  Tpadded_array labels(dataset.size());
  for (unsigned i = 0; i < dataset.size(); i++) labels[i] = dataset.sample(i)->label;
  return labels;
}

}  // namespace

void Tkernel::reserve(const Tparallel_control& parallel, const Tkernel_control& control) {
  reserve_threads(parallel);
  forget_samples();
  kernel_control = control;
  couple_memory_models();

  const unsigned pre_kernel_model = kernel_control.memory_model_pre_kernel;
  // One triangle is enough for symmetric values, but a cache slot can receive any row and needs
  // the full length.
  reserve_matrix(pre_kernel_rows, pre_kernel_cache, pre_kernel_model, control.pre_kernel_cache_size,
                 control.same_data_sets && pre_kernel_model != CACHE);
  // A solver keeps the rows of a pair of training samples at once, and both must fit into the cache.
  reserve_matrix(kernel_rows, kernel_cache, kernel_control.memory_model_kernel, control.kernel_cache_size, false,
                 control.same_data_sets);
  if (!kernel_control.is_full_matrix_model()) {
    const Tpadded_array zeros(control.max_col_set_size);
    buffers_of_thread.assign(team_size(), {.pair = {zeros, zeros}, .range = zeros});
  }
  reserve_kNN_list();

  hierarchical_kernel = control.is_hierarchical_kernel();
  if (hierarchical_kernel) {
    flush_warn(2,
               "You are currently using an experimental hierarchical kernel.\nIt is only available for completely "
               "pre-computed matrices.");
    kernel_control.make_consistent();
    hierarchical_weight_sum = kernel_control.get_hierarchical_weight_square_sum();
  }
}

// A cache does not go with a stored matrix, and a matrix without entries is not held at all.
void Tkernel::couple_memory_models() {
  unsigned& pre_kernel_model = kernel_control.memory_model_pre_kernel;
  unsigned& kernel_model = kernel_control.memory_model_kernel;
  if (std::max(pre_kernel_model, kernel_model) > EMPTY) flush_exit(ERROR_UNSPECIFIED, "Undefined kernel mode!");

  // A stored partner gives way to the cache: CACHE with LINE_BY_LINE becomes CACHE for both,
  // whichever side it is on. EMPTY is left alone, so a cached kernel can compute the distances
  // afresh for each missing row.
  if (pre_kernel_model == CACHE && kernel_model != EMPTY) kernel_model = CACHE;
  if (kernel_model == CACHE && pre_kernel_model != EMPTY) pre_kernel_model = CACHE;
  // Comes last to override the coupling. It keeps zero columns away from the division in
  // reserve_matrix and from the exit in Tmatrix_store.
  if (kernel_control.max_row_set_size == 0 || kernel_control.max_col_set_size == 0)
    pre_kernel_model = kernel_model = EMPTY;
}

void Tkernel::reserve_matrix(Tmatrix_store& store, Tcache_lru& cache, unsigned model, unsigned cache_size,
                             bool triangle, bool holds_pairs) {
  const unsigned columns = kernel_control.max_col_set_size;
  unsigned rows = kernel_control.max_row_set_size;
  if (model == CACHE) {
    // The shift is done in 64 bits, as 4096 MB would already overflow 32. With 1 MB and 1000
    // columns, 1048576 / 8000 gives 131 rows. If not even one row fits, the store refuses the size
    // of 0 below.
    const std::uint64_t fitting_rows = (std::uint64_t{cache_size} << 20) / (sizeof(double) * columns);
    if (holds_pairs && fitting_rows == 1 && rows > 1)
      flush_exit(ERROR_DATA_STRUCTURE, "A cache of %u MB cannot hold the two rows of size %u that a solver needs.",
                 cache_size, columns);
    rows = std::min<std::uint64_t>(rows, fitting_rows);
    cache.reserve(rows);
  }
  store.reserve_matrix(model, rows, columns, triangle);
}

void Tkernel::clear() {
  clear_threads();
  // Goes before the settings are reset, because the stores are told their memory model from them.
  clear_matrices();
  kernel_control = {};
  forget_samples();
}

void Tkernel::clear_matrices() {
  kernel_rows.clear_matrix(kernel_control.memory_model_kernel);
  pre_kernel_rows.clear_matrix(kernel_control.memory_model_pre_kernel);
}

// Drops the samples and all that was derived from them, but for the two matrices.
void Tkernel::forget_samples() {
  kernel_cache.clear();
  buffers_of_thread.clear();
  clear_kNN_list();
  hierarchical_kernel = false;
  take_samples({}, {});
}

void Tkernel::load(const Tdataset& rows, const Tdataset& columns, double& pre_build_time, double& /*transfer_time*/) {
  sync_threads();
  if (is_first_thread()) {
    flush_info(5, "\nLoading datasets of size %d and %d into an object of type Tkernel.", rows.size(), columns.size());
    take_samples(rows, columns);
    draw_band_order();
  }
  lazy_sync_threads();

  const Tstopwatch watch(pre_build_time, is_first_thread());
  pre_assign();
}

void Tkernel::take_samples(const Tdataset& rows, const Tdataset& columns) {
  const bool fits = rows.size() <= kernel_control.max_row_set_size && columns.size() <= kernel_control.max_col_set_size;
  if (!fits && !rows.empty() && !columns.empty())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to load %u x %u samples into a kernel that was reserved for %u x %u.",
               rows.size(), columns.size(), kernel_control.max_row_set_size, kernel_control.max_col_set_size);

  // Until the next assign, reads end in check_access instead of returning values of the old
  // samples. The kernel cache can wait, since take_width clears it before reads are allowed again.
  assigned = false;
  ready_rows = 0;
  pre_kernel_cache.clear();
  std::fill(kNN_row_done.begin(), kNN_row_done.end(), false);

  row_set = Tdataset(rows);
  col_set = Tsample_blocks(columns);
  row_labels_ALGD = take_labels(rows);
  col_labels_ALGD = take_labels(columns);

  hierarchical_row_set.clear();
  hierarchical_col_set.clear();
  if (hierarchical_kernel) {
    kernel_control.convert_to_hierarchical_data_set(rows, hierarchical_row_set);
    kernel_control.convert_to_hierarchical_data_set(columns, hierarchical_col_set);
  }
}

// A band takes the place that its first row has in a random permutation of the rows.
void Tkernel::draw_band_order() {
  band_order = random_permutation(row_set.size(), seed_from_clock);
  // Of 100 rows only 0, 32, 64 and 96 remain, in random order. The seed changes which thread gets
  // a band, but not the band's values.
  std::erase_if(band_order, [](unsigned i) { return i % Tmatrix_store::band_height != 0; });
}

void Tkernel::get_cache_stats(double& pre_kernel_hit_rate, double& kernel_hit_rate) const {
  // The pre-kernel cache is looked up only after a miss in the kernel cache, so its rate covers
  // just those misses.
  pre_kernel_hit_rate = pre_kernel_cache.hit_rate();
  kernel_hit_rate = kernel_cache.hit_rate();
}

void Tkernel::clear_cache_stats() {
  pre_kernel_cache.clear_stats();
  kernel_cache.clear_stats();
}

}  // namespace nimbar
