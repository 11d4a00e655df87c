/*
 * Pins the text in which a run is summarized before training, after selection and after testing,
 * including the alignment of the equal signs within each block.
 */
#include "prediction/full_run_info.h"

#include <gtest/gtest.h>

namespace nimbar::test {

TEST(FullRunInfo, AlignsCountsTimesAndLists) {
  Tfull_run_info info{.data_dim = 12, .training_set_size = 400, .number_of_tasks = 2, .total_number_of_cells = 4};
  info.number_of_cells_per_task = {3, 1};
  // The six counts are all different, so two swapped lines would show.
  info.boundary_hits = {.hit_largest_gamma = 1,
                        .hit_smallest_gamma = 7,
                        .hit_largest_lambda = 3,
                        .hit_smallest_lambda = 4,
                        .hit_largest_weight = 5,
                        .hit_smallest_weight = 6};
  // Has more digits than are printed; seven decimals are expected.
  info.select_time = 12.3456789123;
  info.test_errors = {0.1, 0.05};

  EXPECT_EQ(info.displaystring_pre_train(),
            "data dim                 = 12\n"
            "training set size        = 400\n"
            "number of labels         = 0\n"
            "number of tasks          = 2\n"
            "total number of cells    = 4\n"
            "number of cells per task = 3 1\n\n");
  EXPECT_EQ(info.displaystring_post_select(),
            "hit largest gamma   = 1\n"
            "hit smallest gamma  = 7\n"
            "hit largest lambda  = 3\n"
            "hit smallest lambda = 4\n"
            "hit largest weight  = 5\n"
            "hit smallest weight = 6\n\n"
            "select full time        = 0.0000000\n"
            "select time             = 12.3456789\n"
            "select cell_assign time = 0.0000000\n"
            "select kernel time      = 0.0000000\n"
            "select solver time      = 0.0000000\n\n");
  // Just the end is compared, which leaves the lines before the errors open.
  EXPECT_TRUE(info.displaystring_post_test().ends_with("\ntest errors           = 0.1000000 0.0500000\n\n"));

  // An empty list must end right after the equal sign, without a trailing space.
  info.clear();
  EXPECT_TRUE(info.displaystring_post_test().ends_with("\ntest errors           =\n\n"));
}

}  // namespace nimbar::test
