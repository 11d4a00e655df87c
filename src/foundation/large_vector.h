#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "foundation/operating_system.h"

namespace nimbar {

template <class Tentry>
struct Thuge_page_allocator {
  using value_type = Tentry;

  Thuge_page_allocator() = default;
  template <class Tother>
  explicit Thuge_page_allocator(const Thuge_page_allocator<Tother>& /*other*/) {}
  bool operator==(const Thuge_page_allocator&) const = default;

  Tentry* allocate(std::size_t count) {
    if (!is_large(count)) return std::allocator<Tentry>().allocate(count);
    void* pages = map_huge_pages(count * sizeof(Tentry));
    if (pages == nullptr) throw std::bad_alloc();
    return static_cast<Tentry*>(pages);
  }

  void deallocate(Tentry* entries, std::size_t count) {
    if (is_large(count))
      unmap_huge_pages(entries, count * sizeof(Tentry));
    else
      std::allocator<Tentry>().deallocate(entries, count);
  }

 private:
  static bool is_large(std::size_t count) { return count * sizeof(Tentry) >= huge_page_size / 4; }
};

// For lists that grow with the data and are filled in one go. On small pages, the page faults of a long one would
// cost more than filling it.
template <class Tentry>
using Tlarge_vector = std::vector<Tentry, Thuge_page_allocator<Tentry>>;

}  // namespace nimbar
