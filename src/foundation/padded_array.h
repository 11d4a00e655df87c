#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

namespace nimbar {

// The vector loops work on whole blocks of this many doubles: one cache line, and one register of the widest form.
inline constexpr unsigned block_length = 8;

template <class Tinteger>
constexpr Tinteger divided_upwards(Tinteger value, std::type_identity_t<Tinteger> divisor) {
  return value / divisor + (value % divisor != 0);
}

template <class Tinteger>
constexpr Tinteger padded_length(Tinteger length) {
  return divided_upwards(length, block_length) * block_length;
}

// Raises an out-of-memory error if the padded array would take 4 GB or more. Only matrices may be that large.
void check_array_length(std::size_t length);

// An array of doubles that starts on a cache line and is followed by zeros up to a whole block, so that a loop over
// blocks needs no remainder. Large arrays lie on huge pages, and cost nothing until they are touched. A failed
// allocation raises an out-of-memory error. The names of many such arrays end in _ALGD, for "aligned".
class Tpadded_array {
 public:
  Tpadded_array() = default;
  explicit Tpadded_array(std::size_t size);  // all zero
  explicit Tpadded_array(std::span<const double> initial_values);
  Tpadded_array(const Tpadded_array& other) : Tpadded_array(std::span(other.data(), other.size())) {}
  Tpadded_array(Tpadded_array&& other) noexcept { swap(other); }
  Tpadded_array& operator=(Tpadded_array other) noexcept {
    swap(other);
    return *this;
  }
  ~Tpadded_array();

  // A piece of this array that does not own its memory, so this array has to outlast it. `start` is a multiple of 8,
  // and the entries behind the piece must be left at 0 up to a whole block. A copy of it has memory of its own.
  Tpadded_array part(std::size_t start, std::size_t size);

  // Without the padding, as are `begin` and `end`.
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  double* data() { return values; }
  const double* data() const { return values; }
  double& operator[](std::size_t i) { return values[i]; }
  double operator[](std::size_t i) const { return values[i]; }
  double* begin() { return values; }
  double* end() { return values + size_; }
  const double* begin() const { return values; }
  const double* end() const { return values + size_; }

 private:
  void swap(Tpadded_array& other) noexcept;

  void* allocation = nullptr;  // null for a part
  double* values = nullptr;
  std::size_t size_ = 0;
};

}  // namespace nimbar
