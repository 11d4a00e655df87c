/*
 * Gets zeroed memory for arrays of doubles from huge pages or from calloc and places the first
 * value on a block boundary. The size alone picks the source, and the destructor picks again by
 * the stored size, so an array that owns memory must keep its size.
 */
#include "foundation/padded_array.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "foundation/console.h"
#include "foundation/operating_system.h"

namespace nimbar {

namespace {

constexpr std::size_t block_bytes = block_length * sizeof(double);
// The margin keeps byte counts from overflowing when a size is padded or rounded up to whole
// pages.
constexpr std::size_t largest_size = PTRDIFF_MAX / sizeof(double) - huge_page_size;

bool lies_on_huge_pages(std::size_t size) { return size >= huge_page_size / sizeof(double) / 2; }

void* allocate(std::size_t size) {
  if (size > largest_size) return nullptr;
  if (lies_on_huge_pages(size)) return map_huge_pages(size * sizeof(double));
  // Room to align by hand: for the many small arrays of a data set this is much cheaper than aligned_alloc.
  return std::calloc(padded_length(size) * sizeof(double) + block_bytes - alignof(std::max_align_t), 1);
}

}  // namespace

void check_array_length(std::size_t length) {
  // The largest padded length that passes is 536870904; a length of 536870905 is padded to
  // 536870912 and fails.
  if (padded_length(length) > UINT_MAX / sizeof(double))
    flush_exit(ERROR_OUT_OF_MEMORY,
               "Size of memory to be allocated is larger than the largest number of type unsigned.");
}

Tpadded_array::Tpadded_array(std::size_t size) : size_(size) {
  if (size == 0) return;
  allocation = allocate(size);
  if (allocation == nullptr)
    flush_exit(ERROR_OUT_OF_MEMORY, "Unsufficient memory while allocating an array of %zu MB.",
               size / ((1 << 20) / sizeof(double)));
  // Unsigned negation gives the distance to the next boundary: an address 16 past one yields 48
  // bytes, so values start 6 doubles in.
  const std::size_t lead = -reinterpret_cast<std::uintptr_t>(allocation) % block_bytes;
  values = static_cast<double*>(allocation) + lead / sizeof(double);
}

Tpadded_array::Tpadded_array(std::span<const double> initial_values) : Tpadded_array(initial_values.size()) {
  std::copy(initial_values.begin(), initial_values.end(), values);
}

Tpadded_array::~Tpadded_array() {
  // Empty arrays, parts and arrays that were moved from own nothing.
  if (allocation == nullptr) return;
  if (lies_on_huge_pages(size_))
    unmap_huge_pages(allocation, size_ * sizeof(double));
  else
    std::free(allocation);
}

Tpadded_array Tpadded_array::part(std::size_t start, std::size_t size) {
  Tpadded_array piece;
  piece.values = values + start;
  piece.size_ = size;
  return piece;
}

void Tpadded_array::swap(Tpadded_array& other) noexcept {
  std::swap(allocation, other.allocation);
  std::swap(values, other.values);
  std::swap(size_, other.size_);
}

}  // namespace nimbar
