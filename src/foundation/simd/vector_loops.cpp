#include "foundation/simd/vector_loops.h"

#include "foundation/simd/lanes.h"

namespace nimbar {

namespace {

constexpr unsigned block = 8;

double squared_distance(const double* x, const double* y, unsigned dim) {
  double sum = 0.0;
  for (unsigned c = 0; c < dim; c++) sum = mul_add(x[c] - y[c], x[c] - y[c], sum);
  return sum;
}

// Each sum is a chain of dependent additions, so several registers of samples go through the coordinates together.
template <unsigned registers>
void distances_to_blocks(const double* x, std::size_t dim, const double* blocks, double* distances) {
  Tlanes sums[registers] = {};
  for (std::size_t c = 0; c < dim; c++) {
#pragma GCC unroll 8
    for (unsigned r = 0; r < registers; r++) {
      const std::size_t lane = r * lanes % block;
      const Tlanes difference = all(x[c]) - load(blocks + (r * lanes - lane) * dim + c * block + lane);
      sums[r] = mul_add(difference, difference, sums[r]);
    }
  }
#pragma GCC unroll 8
  for (unsigned r = 0; r < registers; r++) store(distances + r * lanes, sums[r]);
}

void squared_distances(const double* x, unsigned dim, const double* blocks, std::size_t length, double* distances) {
  constexpr unsigned wide = 8;
  std::size_t k = 0;
  for (; k + wide * lanes <= length; k += wide * lanes)
    distances_to_blocks<wide>(x, dim, blocks + k * dim, distances + k);
  for (; k < length; k += block) distances_to_blocks<block / lanes>(x, dim, blocks + k * dim, distances + k);
}

// exp(x) = 2^k exp(r) with r = x - k ln 2 and |r| <= ln 2 / 2, where the series of exp(r) is cut after r^13.
inline Tlanes exponential(Tlanes x) {
  constexpr double log2_e = 0x1.71547652b82fep0;
  constexpr double ln2_high = 0x1.62e42fee00000p-1;  // has few enough bits that k * ln2_high is exact
  constexpr double ln2_low = 0x1.a39ef35793c76p-33;
  constexpr double least_normal = -0x1.6232bdd7abcd2p9;  // ln of the smallest normal double
  constexpr double overflow = 710.0;
  constexpr double rounder = 0x1.8p52;  // adding it rounds to an integer, which then stands in the low bits
  constexpr double factorials[] = {1,    1,     2,      6,       24,       120,       720,
                                   5040, 40320, 362880, 3628800, 39916800, 479001600, 6227020800};

  const Tlanes bounded = clamp(x, all(least_normal), all(overflow));
  const Tlanes shifted = mul_add(bounded, all(log2_e), all(rounder));
  const Tlanes k = shifted - rounder;
  const Tlanes r = mul_add(k, all(-ln2_low), mul_add(k, all(-ln2_high), bounded));

  // 1 + r + r^2 tail, where the tail is summed in a tree: its short chains of dependent steps overlap.
  const Tlanes r2 = r * r, r4 = r2 * r2;
  const auto two_terms = [&](unsigned i) { return mul_add(all(1 / factorials[i + 1]), r, all(1 / factorials[i])); };
  const auto four_terms = [&](unsigned i) { return mul_add(two_terms(i + 2), r2, two_terms(i)); };
  const Tlanes tail = mul_add(mul_add(four_terms(10), r4, four_terms(6)), r4, four_terms(2));
  const Tlanes series = mul_add(tail, r2, r) + 1.0;

  // 2^k itself overflows just before the result does; 2^(k - 1) * 2 does not, but is not there for the lowest k.
  const Tlanes low_k = min(shifted, all(rounder + 1023));
  const auto power = reinterpret_cast<Tlanes>((reinterpret_cast<Tlane_bits>(low_k) + 1023) << 52);
  const Tlanes result = mul_add(series, shifted - low_k, series) * power;
  return x < least_normal ? Tlanes{} : result;
}

template <bool takes_root, bool folds_labels>
void kernel_row_of_kind(double factor, const double* distances, Tlabel_factors labels, std::size_t length,
                        double* values) {
  for (std::size_t k = 0; k < length; k += lanes) {
    const Tlanes distance = load(distances + k);
    Tlanes value = exponential(factor * (takes_root ? sqrt(distance) : distance));
    if (folds_labels) value *= labels.row * load(labels.columns + k);
    store(values + k, value);
  }
}

void kernel_row(Texponent exponent, const double* distances, Tlabel_factors labels, std::size_t length,
                double* values) {
  static constexpr decltype(&kernel_row_of_kind<false, false>) kinds[2][2] = {
      {kernel_row_of_kind<false, false>, kernel_row_of_kind<false, true>},
      {kernel_row_of_kind<true, false>, kernel_row_of_kind<true, true>}};
  kinds[exponent.takes_root][labels.columns != nullptr](exponent.factor, distances, labels, length, values);
}

// The first or the second halves of two registers, dealt out in turn.
template <unsigned half>
inline Tlanes interleave(Tlanes a, Tlanes b) {
  constexpr auto source_of = [](unsigned lane) { return half * lanes / 2 + lane / 2 + lane % 2 * lanes; };
  return shuffle<source_of>(a, b);
}

// A perfect shuffle of the rows, done log2(lanes) times, transposes a square of registers.
inline void transpose_square(const double* source, std::size_t stride, double* target) {
  Tlanes rows[lanes];
#pragma GCC unroll 8
  for (unsigned i = 0; i < lanes; i++) rows[i] = load(source + i * stride);
#pragma GCC unroll 3
  for (unsigned round = 1; round < lanes; round *= 2) {
    Tlanes shuffled[lanes];
#pragma GCC unroll 4
    for (unsigned i = 0; i < lanes / 2; i++) {
      shuffled[2 * i] = interleave<0>(rows[i], rows[i + lanes / 2]);
      shuffled[2 * i + 1] = interleave<1>(rows[i], rows[i + lanes / 2]);
    }
#pragma GCC unroll 8
    for (unsigned i = 0; i < lanes; i++) rows[i] = shuffled[i];
  }
#pragma GCC unroll 8
  for (unsigned i = 0; i < lanes; i++) store(target + i * stride, rows[i]);
}

void transpose(const double* source, unsigned rows, unsigned columns, std::size_t stride, double* target) {
  for (std::size_t j = 0; j < columns; j += lanes)
    for (std::size_t i = 0; i < rows; i += lanes)
      transpose_square(source + i * stride + j, stride, target + j * stride + i);
}

double dot(const double* x, const double* y, std::size_t length) {
  constexpr unsigned chains = 4;
  Tlanes sums[chains] = {};
  std::size_t k = 0;
  for (; k + chains * lanes <= length; k += chains * lanes) {
#pragma GCC unroll 4
    for (unsigned r = 0; r < chains; r++) sums[r] = mul_add(load(x + k + r * lanes), load(y + k + r * lanes), sums[r]);
  }
  for (; k < length; k += lanes) sums[0] = mul_add(load(x + k), load(y + k), sums[0]);
  return sum_of_lanes((sums[0] + sums[1]) + (sums[2] + sums[3]));
}

template <unsigned count>
void add_scaled_together(const Tscaled_row* rows, std::size_t length, double* target) {
  Tscaled_row local[count];
  for (unsigned r = 0; r < count; r++) local[r] = rows[r];
  for (std::size_t k = 0; k < length; k += lanes) {
    Tlanes sum = load(target + k);
#pragma GCC unroll 8
    for (const Tscaled_row& row : local) sum = mul_add(all(row.factor), load(row.values + k), sum);
    store(target + k, sum);
  }
}

void add_scaled(const Tscaled_row* rows, std::size_t count, std::size_t length, double* target) {
  constexpr unsigned together = 4;
  std::size_t r = 0;
  for (; r + together <= count; r += together) add_scaled_together<together>(rows + r, length, target);
  for (; r < count; r++) add_scaled_together<1>(rows + r, length, target);
}

}  // namespace

template <>
const Tvector_loops& compiled_loops<Tvector_loops, compiled_form>() {
  static constexpr Tvector_loops loops{squared_distance, squared_distances, kernel_row, transpose, dot, add_scaled};
  return loops;
}

}  // namespace nimbar
