/*
 * Runs a test suite once for each instruction set and skips the forms that rank above the best one
 * the processor has.
 */
#pragma once

#include <gtest/gtest.h>

#include "foundation/simd/instruction_set.h"

namespace nimbar::test {

// A fixture for a table of loops, instantiated with `every_form` and `name_of_form`.
template <class Tloops>
class Tform_test : public testing::TestWithParam<Tinstruction_set> {
 protected:
  void SetUp() override {
    if (GetParam() > best_instruction_set()) GTEST_SKIP() << "The processor cannot run this form.";
  }
  const Tloops& loops() const { return loops_for<Tloops>(GetParam()); }
};

inline const auto every_form =
    testing::Values(Tinstruction_set::portable, Tinstruction_set::avx2, Tinstruction_set::avx512);

inline std::string name_of_form(const testing::TestParamInfo<Tinstruction_set>& info) {
  constexpr const char* names[] = {"portable", "avx2", "avx512"};
  // The enumerator's value is the index, so the names must follow the order of the enumerators
  // from 0.
  return names[static_cast<int>(info.param)];
}

}  // namespace nimbar::test
