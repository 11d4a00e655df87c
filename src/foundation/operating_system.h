#pragma once

// What the library needs of Linux beyond the C++ standard library.

#include <atomic>
#include <cstddef>
#include <vector>

namespace nimbar {

struct Tprocessors {
  // The logical processors that the calling thread may run on: first one of each physical core, then their siblings.
  // Empty if the system does not tell.
  std::vector<unsigned> logical;
  unsigned physical_cores = 0;
};

Tprocessors get_CPU_info_from_os();

// Moves the calling thread to the processor and leaves the scheduler free to move it on; the thread's affinity mask is
// afterwards what it was. A processor outside that mask is passed over. False if the system refuses.
bool place_thread_on(unsigned processor);

// Sleeps until `wake_all` is called on the word, unless the word differs from `value`. May return early.
void sleep_while_equal(std::atomic<unsigned>& word, unsigned value);
void wake_all(std::atomic<unsigned>& word);

// Zeroed memory straight from the system, on huge pages where it grants them; null if there is none. The size must be
// a multiple of `huge_page_size`.
inline constexpr std::size_t huge_page_size = std::size_t{2} << 20;
void* map_huge_pages(std::size_t bytes);
void unmap_huge_pages(void* pages, std::size_t bytes);

}  // namespace nimbar
