#pragma once

#include <array>

namespace nimbar {

// How many selections found their best point on each edge of the grid. The position 0 of gammas and lambdas holds the
// largest value, that of weights the smallest.
struct Tboundary_hits {
  unsigned hit_largest_gamma = 0;
  unsigned hit_smallest_gamma = 0;
  unsigned hit_largest_lambda = 0;
  unsigned hit_smallest_lambda = 0;
  unsigned hit_largest_weight = 0;
  unsigned hit_smallest_weight = 0;

  Tboundary_hits& operator+=(const Tboundary_hits& other);
};

struct Tboundary_counter {
  const char* name;
  unsigned Tboundary_hits::*count;
};

// Every counter once, named in words, in the order in which the summary log lists them.
inline constexpr std::array<Tboundary_counter, 6> boundary_counters = {{
    {"hit largest gamma", &Tboundary_hits::hit_largest_gamma},
    {"hit smallest gamma", &Tboundary_hits::hit_smallest_gamma},
    {"hit largest lambda", &Tboundary_hits::hit_largest_lambda},
    {"hit smallest lambda", &Tboundary_hits::hit_smallest_lambda},
    {"hit largest weight", &Tboundary_hits::hit_largest_weight},
    {"hit smallest weight", &Tboundary_hits::hit_smallest_weight},
}};
static_assert(sizeof(Tboundary_hits) == boundary_counters.size() * sizeof(unsigned), "a counter is missing");

inline Tboundary_hits& Tboundary_hits::operator+=(const Tboundary_hits& other) {
  for (const Tboundary_counter& counter : boundary_counters) this->*counter.count += other.*counter.count;
  return *this;
}

}  // namespace nimbar
