/*
 * Keeps the order of use as a doubly linked list inside a vector indexed by row number. Inserting
 * links the row as the newest and then drops the oldest if the capacity is exceeded.
 */
#include "kernel/matrix/cache_lru.h"

#include <utility>

namespace nimbar {

void Tcache_lru::clear() {
  while (size > 0) pop_back();
  clear_stats();
}

bool Tcache_lru::exists(unsigned row) {
  const bool found = holds(row);
  (found ? hits : misses)++;
  return found;
}

unsigned Tcache_lru::insert(unsigned row) {
  const bool has_free_slot = size < capacity || size == 0;
  // With two slots, rows 7 and 9 get 0 and 1, and row 4 then takes slot 0 from row 7.
  const unsigned slot = holds(row) ? entry_of_row[row].slot : has_free_slot ? size : entry_of_row[oldest].slot;
  push_front(row, slot);
  return slot;
}

void Tcache_lru::update(unsigned row) {
  if (holds(row)) link_as_newest(row, unlink(row));
}

void Tcache_lru::push_front(unsigned row, unsigned slot) {
  link_as_newest(row, holds(row) ? unlink(row) : slot);
  // With capacity 0 this drops the new row at once.
  if (size > capacity) pop_back();
}

void Tcache_lru::link_as_newest(unsigned row, unsigned slot) {
  if (row >= entry_of_row.size()) entry_of_row.resize(row + 1);
  entry_of_row[row] = {.slot = slot, .older = newest};
  (newest == none ? oldest : entry_of_row[newest].newer) = row;
  newest = row;
  size++;
}

// Returns the slot that the row had.
unsigned Tcache_lru::unlink(unsigned row) {
  // Resetting the entry makes `holds` false for the row.
  const Tentry entry = std::exchange(entry_of_row[row], {});
  (entry.newer == none ? newest : entry_of_row[entry.newer].older) = entry.older;
  (entry.older == none ? oldest : entry_of_row[entry.older].newer) = entry.newer;
  size--;
  return entry.slot;
}

}  // namespace nimbar
