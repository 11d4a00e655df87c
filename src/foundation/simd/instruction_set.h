#pragma once

namespace nimbar {

// In increasing order: a processor that runs one form runs those before it.
enum class Tinstruction_set { portable, avx2, avx512 };

Tinstruction_set best_instruction_set();

// A table of loops as compiled for one instruction set. The source that holds the loops defines it; see lanes.h.
template <class Tloops, Tinstruction_set>
const Tloops& compiled_loops();

template <class Tloops>
const Tloops& loops_for([[maybe_unused]] Tinstruction_set instruction_set) {
#ifdef __x86_64__
  if (instruction_set == Tinstruction_set::avx512) return compiled_loops<Tloops, Tinstruction_set::avx512>();
  if (instruction_set == Tinstruction_set::avx2) return compiled_loops<Tloops, Tinstruction_set::avx2>();
#endif
  return compiled_loops<Tloops, Tinstruction_set::portable>();
}

template <class Tloops>
const Tloops& best_loops() {
  static const Tloops& loops = loops_for<Tloops>(best_instruction_set());
  return loops;
}

}  // namespace nimbar
