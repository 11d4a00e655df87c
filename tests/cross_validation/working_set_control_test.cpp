/*
 * Checks how a preset fills the settings of a partition method and how settings are stored as one
 * line of numbers. Choosing a method overwrites the fields that belong to it and leaves the rest,
 * so successive calls on one object show what survives.
 */
#include "cross_validation/working_set_control.h"

#include <gtest/gtest.h>

#include "support/records.h"

namespace nimbar::test {

TEST(WorkingSetControl, PresetsTouchOnlyTheFieldsOfTheirMethod) {
  Tworking_set_control control{.reduce_cells = false, .shrink_factor = 3.0, .radius = 0.25};
  control.set_partition_method_with_defaults(VORONOI_BY_SIZE);
  EXPECT_EQ(record_of(control), "1 0 0 0 4 1 1 0.500000000000000  2000 1 50000 0.250000000000000  -1 \n");
  // The record has no place for shrink_factor, so it is checked on its own.
  EXPECT_EQ(control.shrink_factor, 3.0);

  control.set_partition_method_with_defaults(VORONOI_BY_RADIUS);
  EXPECT_EQ(record_of(control), "1 0 0 0 3 1 1 0.500000000000000  2000 1 0 1.000000000000000  -1 \n");

  control.set_partition_method_with_defaults(VORONOI_TREE_BY_SIZE);
  EXPECT_EQ(control.shrink_factor, 2.0);
  EXPECT_EQ(control.subset_size, 50000u);

  EXPECT_EQ(error_of([&] { control.set_partition_method_with_defaults(7); }),
            "Trying to use partition method 7 that does not exist.");
}

TEST(WorkingSetControl, RecordsHoldOnlyKnownTypesAndMethods) {
  const std::string record = "0 11 12 3 6 13 0 0.250000000000000  14 15 16 1.500000000000000  17 \n";
  const auto control = record_from<Tworking_set_control>(record);
  EXPECT_EQ(control.bootstrap_size, 11u);
  EXPECT_EQ(control.number_of_tasks, 12u);
  EXPECT_EQ(record_of(control), record);

  // One record has the unknown task type 4, the other the unknown method 7.
  for (const char* damaged : {"0 0 0 4 0 1 1 0.5 0 1 0 0 -1", "0 0 0 0 7 1 1 0.5 0 1 0 0 -1"})
    EXPECT_TRUE(is_corrupted(damaged, [](FILE* fp) { Tworking_set_control().read_from_file(fp); }));
}

}  // namespace nimbar::test
