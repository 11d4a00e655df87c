// The nearest-neighbour lists of Tkernel.

#include <algorithm>
#include <cmath>

#include "foundation/console.h"
#include "kernel/matrix/kernel.h"

namespace nimbar {

void Tkernel::reserve_kNN_list() {
  if (kernel_control.NNs < 1) return;
  // At least 1 whenever there are columns, which Tordered_index_set::threshold needs.
  const unsigned capacity = std::min<unsigned>(kernel_control.NNs, kernel_control.max_col_set_size);
  kNN_list.assign(kernel_control.max_col_set_size, Tordered_index_set(capacity, /*is_ascending=*/false));
  kNN_row_done.assign(kernel_control.max_col_set_size, false);
}

void Tkernel::clear_kNN_list() {
  kNN_list.clear();
  kNN_row_done.clear();
}

void Tkernel::assign_kNN_list() {
  if (kNN_list.empty()) return;
  for_own_rows([&](unsigned i) { find_kNNs(i, kernel_rows[i]); });
  sync_threads();
}

// The threshold starts at -DBL_MAX, so columns enter freely until the list is full. With two
// places, the absolute values 0.5, 0.9, 0.7 end as 0.9, 0.7. Signs are dropped because folded
// labels can make entries negative.
void Tkernel::find_kNNs(unsigned i, const double* values) {
  if (i >= kNN_list.size() || kNN_row_done[i]) return;
  const auto [start, stop] = columns_searched_for(i);

  Tordered_index_set& neighbours = kNN_list[i];
  neighbours.clear(/*is_ascending=*/false);
  double threshold = neighbours.threshold();
  for (unsigned j = start; j < stop; j++) {
    if (std::abs(values[j]) > threshold && j != i) [[unlikely]] {
      neighbours.insert(j, std::abs(values[j]));
      threshold = neighbours.threshold();
    }
  }
  // The flags are char because threads set neighbouring ones at the same time, and elements of a
  // vector<bool> could share a byte.
  kNN_row_done[i] = true;
}

// All columns, or with several chunks only those of the chunk that holds i.
std::pair<unsigned, unsigned> Tkernel::columns_searched_for(unsigned i) const {
  const unsigned n = col_set.size();
  const unsigned chunks = kernel_control.kNN_chunks;
  if (chunks < 2) return {0, n};
  if (chunks != team_size()) flush_exit(ERROR_DATA_MISMATCH, "Number of chunks for kNNs does not match team size.");

  // A chunk is made of pairs of blocks. Its width is rounded up if that still leaves a block for the last one.
  const unsigned unit = 2 * block_length;
  const unsigned wide = divided_upwards(n, unit * chunks);
  // For n = 1000 and 4 chunks, wide is 16 and 1000 >= 896 + 8, so the width is 256 and the last
  // chunk is [768, 1000). For n = 100, wide is 2 but 104 < 100 + 8, so the width drops to 16 and
  // the last chunk, [48, 100), takes the rest.
  const bool rounds_up = padded_length(n) >= std::min(block_length * (2 * chunks - 1) * wide, n) + block_length;
  const unsigned width = std::min(unit * (rounds_up ? wide : n / (unit * chunks)), padded_length(n));
  // Too few columns to split, such as 40 for 4 chunks.
  if (width == 0) return {0, n};

  const unsigned chunk = std::min(i / width, chunks - 1);
  return {chunk * width, chunk == chunks - 1 ? n : std::min((chunk + 1) * width, n)};
}

std::span<const unsigned> Tkernel::get_kNNs(unsigned i) {
  if (i >= kNN_list.size()) return {};
  // On a cached kernel, a miss in row already makes the list, and the outer call then returns at
  // once.
  if (!kNN_row_done[i]) find_kNNs(i, row(i));
  return kNN_list[i].indices();
}

std::vector<std::vector<unsigned>> Tkernel::get_kNN_list() const {
  if (is_cached()) flush_exit(ERROR_DATA_STRUCTURE, "Trying to get all kNNs of kernel that is only cached.");
  if (!assigned) flush_exit(ERROR_DATA_STRUCTURE, "Trying to get kNNs of kernel without having assigned values.");

  std::vector<std::vector<unsigned>> lists(kNN_list.size());
  for (unsigned i = 0; i < lists.size(); i++)
    if (kNN_row_done[i]) lists[i].assign(kNN_list[i].indices().begin(), kNN_list[i].indices().end());
  return lists;
}

}  // namespace nimbar
