#pragma once

// For the sources that are compiled per instruction set; see foundation/simd/lanes.h.

#include "foundation/simd/lanes.h"

namespace nimbar {
namespace {

// Finds the first position of the largest of the gains that it is offered, register after register. If none is
// positive, that is the start, with the gain 0.
class Targ_max {
 public:
  struct Tresult {
    double gain;
    unsigned position;
  };

  explicit Targ_max(unsigned start)
      : position(lanes_of([](unsigned lane) { return lane; }) + start), winner(position) {}

  void offer(Tlanes gain) {
    winner = gain > best ? position : winner;
    best = max(gain, best);
    position += lanes;
  }

  Tresult result() const {
    const Tlanes largest = fold(best, [](Tlanes a, Tlanes b) { return max(a, b); });
    const Tlanes first = fold(best == largest ? winner : position, [](Tlanes a, Tlanes b) { return min(a, b); });
    return {largest[0], static_cast<unsigned>(first[0])};
  }

 private:
  Tlanes position;
  Tlanes winner;
  Tlanes best{};
};

}  // namespace
}  // namespace nimbar
