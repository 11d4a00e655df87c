/*
 * Checks expectile against the equation that defines it, and on a range of a vector up to the
 * extremes tau = 0 and 1.
 */
#include "solvers/expectile.h"

#include <gtest/gtest.h>

#include "support/datasets.h"

namespace nimbar::test {

TEST(Expectile, BalancesTheWeightedDeviations) {
  Tpoint outliers(1000, 0.0);
  outliers.insert(outliers.end(), {10.0, 1000.0});
  for (const Tpoint& values : {uniform_points(1, 50, 1)[0], outliers, Tpoint{0, 0, 0, 1}, Tpoint{7}}) {
    for (const double tau : {0.05, 0.5, 0.9}) {
      const double e = expectile(values, tau);
      double balance = 0.0;
      // For {0, 0, 0, 1} and tau = 0.9, e is 0.75: 0.9 * 0.25 balances 0.1 * 3 * 0.75.
      for (const double value : values) balance += (value > e ? tau : 1 - tau) * (value - e);
      EXPECT_NEAR(balance, 0.0, 1e-10) << tau << " of " << values.size();
    }
  }
}

TEST(Expectile, TakesARangeAndEndsAtItsExtremes) {
  const Tpoint values = {99, 3, 1, 10, 2, -99};
  // The range is 3, 1, 10, 2 with mean 4; 99 and -99 lie outside.
  EXPECT_EQ(expectile(values, 0.0, 1, 4), 1.0);
  EXPECT_EQ(expectile(values, 0.5, 1, 4), 4.0);
  EXPECT_EQ(expectile(values, 1.0, 1), 10.0);
}

}  // namespace nimbar::test
