#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace nimbar {

namespace sorting {

// Distinct keys have only one order, which any sort finds. False, with nothing moved, if there are ties or NaNs.
template <class Tkey, class Tcompanion>
bool sort_distinct(std::vector<Tkey>& keys, std::vector<Tcompanion>& companions) {
  if (std::ranges::any_of(keys, [](Tkey key) { return std::isnan(key); })) return false;

  using Tentry = std::pair<Tkey, std::size_t>;
  std::vector<Tentry> entries(keys.size());
  for (std::size_t i = 0; i < keys.size(); i++) entries[i] = {keys[i], i};
  std::ranges::sort(entries, {}, &Tentry::first);
  if (std::ranges::adjacent_find(entries, {}, &Tentry::first) != entries.end()) return false;

  std::vector<Tcompanion> sorted;
  sorted.reserve(keys.size());
  for (const Tentry& entry : entries) sorted.push_back(std::move(companions[entry.second]));
  std::ranges::move(sorted, companions.begin());
  std::ranges::transform(entries, keys.begin(), &Tentry::first);
  return true;
}

// Orders the pairs (i, i + 1) for even i, then (i, i + 2), then (i, i + 1) for odd i. False if all were in order.
template <class Tkey_at, class Texchange>
bool exchange_round(std::size_t size, Tkey_at key_at, Texchange exchange) {
  bool exchanged = false;
  const auto order = [&](std::size_t i, std::size_t j) {
    if (key_at(i) > key_at(j)) {
      exchange(i, j);
      exchanged = true;
    }
  };
  for (std::size_t i = 0; i + 1 < size; i += 2) order(i, i + 1);
  for (std::size_t i = 0; i + 3 < size; i++) order(i, i + 2);
  for (std::size_t i = 1; i + 1 < size; i += 2) order(i, i + 1);
  return exchanged;
}

}  // namespace sorting

// Sorts the keys upwards and moves the companions, of which there must be at least as many, along with them.
//
// The sort is not stable. Equal keys end up as the rounds of exchanges leave them, and since that order decides which
// cell a sample joins, it must not change. The rounds take quadratic time, so they are run only if there are ties.
template <class Tkey, class Tcompanion>
void merge_sort_up(std::vector<Tkey>& keys, std::vector<Tcompanion>& companions) {
  const auto key_at = [&](std::size_t i) { return keys[i]; };
  const auto exchange = [&](std::size_t i, std::size_t j) {
    std::swap(keys[i], keys[j]);
    std::swap(companions[i], companions[j]);
  };
  if (!sorting::exchange_round(keys.size(), key_at, exchange) || sorting::sort_distinct(keys, companions)) return;
  while (sorting::exchange_round(keys.size(), key_at, exchange)) {
  }
}

// The same order for a few positions in a table of keys, which stays as it is. Allocates nothing.
inline void merge_sort_up_by(std::span<unsigned> positions, const std::vector<double>& keys) {
  const auto key_at = [&](std::size_t i) { return keys[positions[i]]; };
  const auto exchange = [&](std::size_t i, std::size_t j) { std::swap(positions[i], positions[j]); };
  while (sorting::exchange_round(positions.size(), key_at, exchange)) {
  }
}

}  // namespace nimbar
