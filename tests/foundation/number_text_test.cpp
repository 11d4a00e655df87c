/*
 * Checks the conversions between numbers and text, for table columns and for parsing words, and
 * is_categorial, which lists the distinct whole values of a vector. Literal inputs and results pin
 * the widths, the refused spellings and the range limits.
 */
#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "foundation/data/categorial.h"

namespace nimbar::test {

TEST(NumberText, FillsTableColumns) {
  EXPECT_EQ(number_to_string(0.5, 2, 1), "0.50");
  EXPECT_EQ(number_to_string(31.4, 2, 0), "3.14e+01");
  EXPECT_EQ(number_to_string(-42, 5, 0), "  -42");
  EXPECT_EQ(number_to_string(UINT_MAX, 1, 0), "4294967295");
  EXPECT_EQ(pos_number_to_string(0.0, 3), "0.000");
  // Dashes stand for a negative number or a NaN, padded to the width of a number in that column:
  // five characters, as in "0.000".
  EXPECT_EQ(pos_number_to_string(-1.0, 3), "  ---");
  EXPECT_EQ(pos_number_to_string(std::nan(""), 3), "  ---");
  EXPECT_EQ(pos_number_to_string(0, 4), "   0");
  EXPECT_EQ(pos_number_to_string(-1, 4), "   ---");
}

TEST(NumberText, TellsNumbersFromOtherWords) {
  const struct {
    const char* word;
    bool integer, real;
    double value;
  } cases[] = {{"12", true, true, 12},    {"-7", true, true, -7},  {"-0.5", false, true, -0.5},
               {".5", false, true, 0.5},  {"", false, false, 0},   {"1.2.3", false, false, 0},
               {"1e-3", false, false, 0}, {"+2", false, false, 0}, {"--1", false, false, 0},
               {"\xb2", false, false, 0}};
  for (const auto& [word, integer, real, expected] : cases) {
    // The start value 99 shows that a refused word sets the value to 0 instead of leaving it
    // alone.
    double value = 99.0;
    EXPECT_EQ(is_integer(word), integer) << word;
    EXPECT_EQ(string_to_number(word, value), real) << word;
    EXPECT_EQ(value, expected) << word;
  }
}

TEST(NumberText, ReduceDropsOnlyLeadingBlanks) {
  EXPECT_EQ(reduce("  \tab c "), "ab c ");
  EXPECT_EQ(reduce(" \t"), "");
}

TEST(Categorial, ListsTheDistinctValuesIfAllFitAnInt) {
  EXPECT_EQ(is_categorial({1, INT_MAX, 1, INT_MIN}), (std::vector{INT_MIN, 1, INT_MAX}));
  EXPECT_EQ(is_categorial({3, 1, 2.5}, 1, 1), (std::vector{1, 3}));
  EXPECT_EQ(is_categorial({4}, 0, 9), std::vector{4});
  // 0x1p31 is INT_MAX + 1. One value that is no int empties the whole list, although the 1 fits.
  for (const double misfit : {2.5, 0x1p31, -3e10, std::nan("")}) EXPECT_TRUE(is_categorial({1, misfit}).empty());
}

}  // namespace nimbar::test
