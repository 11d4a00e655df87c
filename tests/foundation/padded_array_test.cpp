/*
 * Checks that copies of small and large arrays get aligned memory of their own with zeros behind
 * the values, and that impossible sizes give errors.
 */
#include "foundation/padded_array.h"

#include <cstdint>
#include <numeric>
#include <vector>

#include "support/output.h"

namespace nimbar::test {

TEST(PaddedArray, SmallAndLargeCopiesAreAlignedAndEndInZeros) {
  for (const std::size_t size : {1, 8, 13, 300001}) {
    const Tpadded_array original{std::vector<double>(size, 1.0)};
    Tpadded_array copy(5);
    copy = original;
    EXPECT_NE(copy.data(), original.data());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.data()) % 64, 0u);
    // The sum runs to the next multiple of 8, for 13 over 16 entries, and equals 13 if the three
    // entries behind the ones are 0.
    EXPECT_EQ(std::accumulate(copy.data(), copy.data() + (size + 7) / 8 * 8, 0.0), size);
  }
}

TEST(PaddedArray, ImpossibleSizesAreErrors) {
  // 2^57 doubles take 2^60 bytes, which are 2^40 MB.
  EXPECT_EQ(error_of([] { Tpadded_array(std::size_t{1} << 57); }),
            "Unsufficient memory while allocating an array of 1099511627776 MB.");
  EXPECT_TRUE(contains(error_of([] { Tpadded_array(SIZE_MAX); }), "Unsufficient memory"));
  EXPECT_TRUE(contains(error_of([] { check_array_length(1 << 29); }), "largest number of type unsigned"));
}

}  // namespace nimbar::test
