#pragma once

#include <cstdio>
#include <span>
#include <vector>

#include "kernel/records/solution.h"

namespace nimbar {

// A solution with its support vectors, which are the first `size()` entries of the three lists. Shrinking leaves the
// lists as they are, so that a solver fills the same memory solve after solve. A grid holds hundreds of copies, so a
// copy takes the memory of `size()` entries and no more.
class Tsvm_solution : public Tsolution {
 public:
  Tsvm_solution() = default;
  Tsvm_solution(const Tsvm_solution& source);
  Tsvm_solution(Tsvm_solution&& source) noexcept;
  Tsvm_solution& operator=(const Tsvm_solution& source);
  Tsvm_solution& operator=(Tsvm_solution&& source) noexcept;
  ~Tsvm_solution() override;

  void clear();
  void copy(const Tsvm_solution* source) { *this = *source; }
  // The copy that a grid keeps. A solver's sample numbers are all 0, and would take a quarter of its memory.
  Tsvm_solution without_sample_numbers() const;

  void resize(unsigned new_size) override;
  void reserve(unsigned new_capacity) override;

#ifdef __cpp_lib_span  // this header is installed, and a host may be written in C++17
  std::span<const unsigned> support_vectors() const { return {sample_number.data(), size()}; }
#endif

  // Two lines, without `index`.
  void write_to_file(FILE* fp) const;
  void read_from_file(FILE* fp);
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit);

  std::vector<unsigned> index;          // in the set that the solver worked on
  std::vector<unsigned> sample_number;  // in the whole training data; 0 or absent while the solution is a solver's
  std::vector<double> coefficient;
};

}  // namespace nimbar
