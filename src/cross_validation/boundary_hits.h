#pragma once

#include <array>
#include <string>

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

// The axes in the order of a walk over the grid.
enum class Tgrid_axis : unsigned { gamma, weight, lambda };
inline constexpr std::array<const char*, 3> grid_axis_names = {"gamma", "weight", "lambda"};

// The lower boundary of an axis is its smallest value.
enum class Tboundary : unsigned { lower, upper };

struct Tboundary_counter {
  Tgrid_axis axis;
  Tboundary boundary;
  unsigned Tboundary_hits::*count;

  // In words, as in "hit largest gamma".
  std::string name() const {
    return std::string("hit ") + (boundary == Tboundary::lower ? "smallest " : "largest ") +
           grid_axis_names[static_cast<unsigned>(axis)];
  }
};

// Every counter once, in the order in which the summary log lists them.
inline constexpr std::array<Tboundary_counter, 6> boundary_counters = {{
    {Tgrid_axis::gamma, Tboundary::upper, &Tboundary_hits::hit_largest_gamma},
    {Tgrid_axis::gamma, Tboundary::lower, &Tboundary_hits::hit_smallest_gamma},
    {Tgrid_axis::lambda, Tboundary::upper, &Tboundary_hits::hit_largest_lambda},
    {Tgrid_axis::lambda, Tboundary::lower, &Tboundary_hits::hit_smallest_lambda},
    {Tgrid_axis::weight, Tboundary::upper, &Tboundary_hits::hit_largest_weight},
    {Tgrid_axis::weight, Tboundary::lower, &Tboundary_hits::hit_smallest_weight},
}};
static_assert(sizeof(Tboundary_hits) == boundary_counters.size() * sizeof(unsigned), "a counter is missing");

inline Tboundary_hits& Tboundary_hits::operator+=(const Tboundary_hits& other) {
  for (const Tboundary_counter& counter : boundary_counters) this->*counter.count += other.*counter.count;
  return *this;
}

// The hits on the two boundaries of one axis.
struct Taxis_hits {
  const char* axis = nullptr;
  unsigned lower = 0;
  unsigned upper = 0;
};

// In the order of the axes, which is not that of the counters.
inline std::array<Taxis_hits, 3> hits_by_axis(const Tboundary_hits& hits) {
  std::array<Taxis_hits, 3> axes;
  for (unsigned axis = 0; axis < axes.size(); axis++) axes[axis].axis = grid_axis_names[axis];
  for (const Tboundary_counter& counter : boundary_counters) {
    Taxis_hits& axis = axes[static_cast<unsigned>(counter.axis)];
    (counter.boundary == Tboundary::lower ? axis.lower : axis.upper) += hits.*counter.count;
  }
  return axes;
}

}  // namespace nimbar
