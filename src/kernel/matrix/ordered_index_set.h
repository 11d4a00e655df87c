#pragma once

#include <algorithm>
#include <cfloat>
#include <span>
#include <vector>

namespace nimbar {

// Keeps the best of a stream of (index, value) pairs in order: those with the smallest values if it is ascending, else
// those with the largest. Among equal values the earlier one stays ahead.
class Tordered_index_set {
 public:
  Tordered_index_set() = default;
  Tordered_index_set(unsigned capacity, bool is_ascending) : ascending(is_ascending) { resize(capacity); }

  void clear(bool is_ascending) {
    ascending = is_ascending;
    current_size = 0;
    std::fill(values_.begin(), values_.end(), empty_mark());
  }

  void resize(unsigned capacity) {
    values_.resize(capacity, empty_mark());
    indices_.resize(capacity);
    current_size = std::min(current_size, capacity);
  }

  void insert(unsigned index, double value) {
    unsigned slot = current_size;
    for (; slot > 0 && (ascending ? values_[slot - 1] > value : values_[slot - 1] < value); slot--)
      put(slot, indices_[slot - 1], values_[slot - 1]);
    put(slot, index, value);
    current_size = std::min<unsigned>(current_size + 1, values_.size());
  }

  // The value that a pair has to beat to get in. Needs a capacity.
  double threshold() const { return values_.back(); }

  std::span<const unsigned> indices() const { return {indices_.data(), current_size}; }
  std::span<const double> values() const { return {values_.data(), current_size}; }

 private:
  double empty_mark() const { return ascending ? DBL_MAX : -DBL_MAX; }

  void put(unsigned slot, unsigned index, double value) {
    if (slot == values_.size()) return;
    indices_[slot] = index;
    values_[slot] = value;
  }

  std::vector<double> values_;
  std::vector<unsigned> indices_;
  bool ascending = false;
  unsigned current_size = 0;
};

}  // namespace nimbar
