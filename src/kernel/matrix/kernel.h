#pragma once

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "foundation/data/dataset.h"
#include "foundation/data/distances.h"
#include "foundation/padded_array.h"
#include "foundation/threads/thread_manager_base.h"
#include "kernel/matrix/cache_lru.h"
#include "kernel/matrix/kernel_function.h"
#include "kernel/matrix/matrix_store.h"
#include "kernel/matrix/ordered_index_set.h"
#include "kernel/settings/kernel_control.h"

namespace nimbar {

// Asks for `factor` times the row `index` of a kernel matrix.
struct Trow_multiple {
  unsigned index;
  double factor;
};

// The kernel matrix K(i, j) = f(D(i, j)) between a row set and a column set. The pre-kernel D of squared distances is
// computed once per `load`, and K from it once per `assign` of a width; each is stored, cached by rows, or computed on
// demand, as its memory model says. An entry has the same bits under every model and for every size of the team.
//
// With `same_data_sets`, K is symmetric, its diagonal is exactly 1, every row has a list of nearest neighbours, and
// `include_labels` multiplies K(i, j) by the labels of i and j.
//
// `reserve` and `clear` are called outside the team, `load` and `assign` by all its threads. Any thread may read, but
// rows of a cached kernel only one at a time.
class Tkernel : public Tthread_manager_base {
 public:
  Tkernel() = default;
  Tkernel(const Tkernel&) = delete;
  Tkernel& operator=(const Tkernel&) = delete;
  ~Tkernel() override { clear_matrices(); }

  // Makes room for the largest sets that the settings announce.
  void reserve(const Tparallel_control& parallel, const Tkernel_control& control);
  void clear();

  // Thread 0 adds to the times. Nothing is transferred, since there is no GPU.
  void load(const Tdataset& rows, const Tdataset& columns, double& pre_build_time, double& transfer_time);
  void assign(double gamma, double& build_time, double& transfer_time, double& kNN_build_time);

  unsigned get_row_set_size() const { return row_set.size(); }
  unsigned get_col_set_size() const { return col_set.size(); }
  const Tpadded_array& get_row_labels_ALGD() const { return row_labels_ALGD; }
  const Tpadded_array& get_col_labels_ALGD() const { return col_labels_ALGD; }
  bool is_cached() const { return kernel_control.memory_model_kernel == CACHE; }

  // A whole row, followed by zeros. The two rows that a thread asked for last stay valid.
  const double* row(unsigned i) { return is_ready(i) ? kernel_rows[i] : row_on_demand(i); }
  // A row of which the columns [start, stop) and the zeros behind the last column are valid until the thread's next
  // such request. Unless the matrix is stored, it has no labels folded in.
  const double* row(unsigned i, unsigned start, unsigned stop);

  double entry(unsigned i, unsigned j) const { return is_ready(i) ? kernel_rows[i][j] : compute_entry(i, j); }
  double compute_entry(unsigned i, unsigned j) const;

  // Adds the multiples of rows, in their order, to the given columns of a padded array.
  void add_rows(std::span<const Trow_multiple> multiples, const Tthread_chunk& columns, double* target);
  // The same, starting from zeros.
  void sum_rows(std::span<const Trow_multiple> multiples, const Tthread_chunk& columns, double* target) {
    std::fill_n(target + columns.start_index, columns.length, 0.0);
    add_rows(multiples, columns, target);
  }

  // The other columns with the largest absolute values in row i, largest first. A list is made at the first width after
  // a `load` and serves all further ones.
  std::span<const unsigned> get_kNNs(unsigned i);
  std::vector<std::vector<unsigned>> get_kNN_list() const;

  void get_cache_stats(double& pre_kernel_hit_rate, double& kernel_hit_rate) const;
  // The rows looked up in the kernel cache since its statistics were cleared, hits and misses alike.
  unsigned get_cache_look_ups() const {
    unsigned hits = 0, misses = 0;
    kernel_cache.get_stats(hits, misses);
    return hits + misses;
  }
  void clear_cache_stats();

 private:
  // What a thread needs to read rows that are not stored.
  struct Trow_buffers {
    Tcache_lru pair_cache{2};
    Tpadded_array pair[2];
    Tpadded_array range;
  };

  void couple_memory_models();
  void reserve_matrix(Tmatrix_store& store, Tcache_lru& cache, unsigned model, unsigned cache_size, bool triangle,
                      bool holds_pairs = false);
  void clear_matrices();
  void forget_samples();
  void take_samples(const Tdataset& rows, const Tdataset& columns);
  void draw_band_order();

  bool is_ready(unsigned i) const { return i < ready_rows; }
  bool folds_labels() const { return kernel_control.same_data_sets && kernel_control.include_labels; }
  void check_access(unsigned i) const;
  template <class Twork>
  void for_own_rows(Twork work) const;
  template <class Twork>
  void for_own_bands(Twork work) const;

  void pre_assign();
  double compute_pre_kernel_entry(unsigned i, unsigned j) const;
  void compute_pre_kernel_row(unsigned i, unsigned start, unsigned stop, double* target) const;
  double pre_kernel_entry(unsigned i, unsigned j) const;
  const double* pre_kernel_row(unsigned i, unsigned start, unsigned stop, double* scratch) const;
  const double* pre_row_from_cache(unsigned i);

  void take_width(double gamma);
  void fill_band(unsigned first_row, unsigned end_row);
  void set_remainder_to_zero();
  void fill_row(unsigned i, unsigned start, unsigned stop, bool with_labels, double* target,
                const double* pre_row = nullptr) const;
  void zero_remainder(double* target) const;
  const double* row_on_demand(unsigned i);
  const double* row_from_cache(unsigned i);
  const double* row_from_pair_buffers(unsigned i);
  const double* range_from_buffer(unsigned i, unsigned start, unsigned stop, bool with_labels);

  void reserve_kNN_list();
  void clear_kNN_list();
  void assign_kNN_list();
  void find_kNNs(unsigned i, const double* values);
  std::pair<unsigned, unsigned> columns_searched_for(unsigned i) const;

  Tkernel_control kernel_control;
  Tkernel_function kernel_function;
  bool assigned = false;
  unsigned ready_rows = 0;  // all rows while a stored matrix holds the values of a width, else none

  Tdataset row_set;
  Tsample_blocks col_set;
  Tpadded_array row_labels_ALGD;
  Tpadded_array col_labels_ALGD;
  // Bands of a triangle grow in length, and a random order spreads them evenly over the threads.
  std::vector<unsigned> band_order;

  bool hierarchical_kernel = false;
  double hierarchical_weight_sum = 0.0;
  std::vector<Tdataset> hierarchical_row_set;
  std::vector<Tdataset> hierarchical_col_set;

  Tmatrix_store pre_kernel_rows;
  Tmatrix_store kernel_rows;
  Tcache_lru pre_kernel_cache;
  Tcache_lru kernel_cache;
  std::vector<Trow_buffers> buffers_of_thread;

  std::vector<Tordered_index_set> kNN_list;
  std::vector<char> kNN_row_done;
};

// Calls work(i) for this thread's rows. They are dealt out as if the row set had the reserved size, and those of a
// symmetric matrix in whole bands (see Tmatrix_store).
template <class Twork>
void Tkernel::for_own_rows(Twork work) const {
  if (kernel_control.same_data_sets) {
    for_own_bands([&](unsigned first_row, unsigned end_row) {
      for (unsigned i = first_row; i < end_row; i++) work(i);
    });
  } else {
    const Tthread_chunk chunk = get_thread_chunk(kernel_control.max_row_set_size);
    for (unsigned i = chunk.start_index; i < std::min(chunk.stop_index, row_set.size()); i++) work(i);
  }
}

template <class Twork>
void Tkernel::for_own_bands(Twork work) const {
  constexpr unsigned height = Tmatrix_store::band_height;
  const Tthread_chunk chunk = get_thread_chunk(divided_upwards(kernel_control.max_row_set_size, height));
  for (unsigned position = chunk.start_index; position < chunk.stop_index && position < band_order.size(); position++)
    work(band_order[position], std::min(band_order[position] + height, row_set.size()));
}

// There is no GPU support.
inline void compute_kernel_on_GPU(Tkernel&) {}
inline void compute_pre_kernel_on_GPU(Tkernel&) {}

}  // namespace nimbar
