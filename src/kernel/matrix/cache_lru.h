#pragma once

#include <climits>
#include <vector>

namespace nimbar {

// Assigns the slots of a row store to row numbers; when all are taken, the least recently used row gives up its slot.
// The rows themselves are kept by the owner. Every operation takes constant time.
class Tcache_lru {
 public:
  explicit Tcache_lru(unsigned slots = 0) : capacity(slots) {}

  void reserve(unsigned slots) { *this = Tcache_lru(slots); }
  void clear();

  // Counts a hit or a miss, and leaves the order of use alone.
  bool exists(unsigned row);
  // The slot of the row, which becomes the most recently used one. A new row may take another's slot.
  unsigned insert(unsigned row);
  void update(unsigned row);
  void push_front(unsigned row, unsigned slot);
  void pop_back() { unlink(oldest); }

  void get_stats(unsigned& hit_count, unsigned& miss_count) const { hit_count = hits, miss_count = misses; }
  void clear_stats() { hits = misses = 0; }
  // 1 if there has been no look-up.
  double hit_rate() const { return misses == 0 ? 1.0 : hits / (static_cast<double>(hits) + misses); }

 private:
  static constexpr unsigned none = UINT_MAX;

  // The cached rows form a list in the order of their use, linked by row number.
  struct Tentry {
    unsigned slot = none;
    unsigned newer = none;
    unsigned older = none;
  };

  bool holds(unsigned row) const { return row < entry_of_row.size() && entry_of_row[row].slot != none; }
  void link_as_newest(unsigned row, unsigned slot);
  unsigned unlink(unsigned row);

  std::vector<Tentry> entry_of_row;
  unsigned newest = none;
  unsigned oldest = none;
  unsigned size = 0;
  unsigned capacity;
  unsigned hits = 0;
  unsigned misses = 0;
};

}  // namespace nimbar
