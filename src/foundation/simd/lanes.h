#pragma once

// The vector register of the instruction set that the including source is compiled for. Such a source is written once
// over `lanes`, is compiled once per instruction set (nimbar_add_vector_forms in cmake/layers.cmake), and offers its
// loops by defining `compiled_loops` for `compiled_form`.
//
// It must keep all else in an unnamed namespace and call no inline function of another header: the linker keeps one
// copy of such a function for the whole library, and might keep the one with instructions that the processor lacks.

#include <cstddef>
#include <cstdint>
#include <utility>

#ifdef __x86_64__
// GCC 12 warns about the registers that its own intrinsics leave undefined on purpose.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include "foundation/simd/instruction_set.h"

namespace nimbar {
namespace {

constexpr Tinstruction_set compiled_form = Tinstruction_set::NIMBAR_FORM;

#if defined(__AVX512F__)
constexpr unsigned lanes = 8;
#define NIMBAR_INTRINSIC(name) _mm512_##name##_pd
#elif defined(__AVX2__)
constexpr unsigned lanes = 4;
#define NIMBAR_INTRINSIC(name) _mm256_##name##_pd
#elif defined(__SSE2__)
constexpr unsigned lanes = 2;
#define NIMBAR_INTRINSIC(name) _mm_##name##_pd
#else
constexpr unsigned lanes = 2;
#endif

using Tlanes = double __attribute__((vector_size(8 * lanes)));
using Tlane_bits = std::uint64_t __attribute__((vector_size(8 * lanes)));

[[maybe_unused]] inline Tlanes all(double value) { return value - Tlanes{}; }

[[maybe_unused]] inline Tlanes load(const double* source) {
  Tlanes values;
  __builtin_memcpy(&values, source, sizeof values);
  return values;
}

[[maybe_unused]] inline void store(double* target, Tlanes values) { __builtin_memcpy(target, &values, sizeof values); }

// a * b + c, rounded once where the instruction set can, and in the same way for lanes and for single values.
#ifdef __FMA__
[[maybe_unused]] inline Tlanes mul_add(Tlanes a, Tlanes b, Tlanes c) { return NIMBAR_INTRINSIC(fmadd)(a, b, c); }
[[maybe_unused]] inline double mul_add(double a, double b, double c) { return __builtin_fma(a, b, c); }
#else
template <class Tvalue>
Tvalue mul_add(Tvalue a, Tvalue b, Tvalue c) {
  return a * b + c;
}
#endif

// Both give b if a or b is NaN.
#ifdef NIMBAR_INTRINSIC
[[maybe_unused]] inline Tlanes max(Tlanes a, Tlanes b) { return NIMBAR_INTRINSIC(max)(a, b); }
[[maybe_unused]] inline Tlanes min(Tlanes a, Tlanes b) { return NIMBAR_INTRINSIC(min)(a, b); }
#else
[[maybe_unused]] inline Tlanes max(Tlanes a, Tlanes b) { return a > b ? a : b; }
[[maybe_unused]] inline Tlanes min(Tlanes a, Tlanes b) { return a < b ? a : b; }
#endif

[[maybe_unused]] inline Tlanes clamp(Tlanes values, Tlanes low, Tlanes high) { return min(high, max(low, values)); }

[[maybe_unused]] inline Tlanes sqrt(Tlanes values) {
  for (unsigned lane = 0; lane < lanes; lane++) values[lane] = __builtin_sqrt(values[lane]);
  return values;
}

// Lane i is value_of(i).
template <class Tvalue_of>
inline Tlanes lanes_of(Tvalue_of value_of) {
  return [&]<std::size_t... lane>(std::index_sequence<lane...>) {
    return Tlanes{static_cast<double>(value_of(lane))...};
  }
  (std::make_index_sequence<lanes>());
}

// Lane i of the result is lane source_of(i) of a and b put side by side.
template <auto source_of>
inline Tlanes shuffle(Tlanes a, Tlanes b) {
  return [&]<std::size_t... lane>(std::index_sequence<lane...>) {
    return __builtin_shufflevector(a, b, std::integral_constant<int, source_of(lane)>::value...);
  }
  (std::make_index_sequence<lanes>());
}

// Combines all lanes, pair by pair, and leaves the result in each of them.
template <unsigned distance = lanes / 2, class Tcombine>
inline Tlanes fold(Tlanes values, Tcombine combine) {
  if constexpr (distance == 0) {
    return values;
  } else {
    constexpr auto partner_of = [](unsigned lane) { return lane ^ distance; };
    return fold<distance / 2>(combine(values, shuffle<partner_of>(values, values)), combine);
  }
}

[[maybe_unused]] inline double sum_of_lanes(Tlanes values) {
  return fold(values, [](Tlanes a, Tlanes b) { return a + b; })[0];
}

}  // namespace
}  // namespace nimbar
