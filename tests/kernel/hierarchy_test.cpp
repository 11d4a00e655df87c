/*
 * Exercises the settings of a kernel built from weighted nodes, where each node has its own list
 * of coordinates and coordinate weights. Several tests start from two_nodes(), convert or change
 * that setting, and compare the outcome with numbers worked out by hand. Samples reach the kernel
 * function through node_data_of(), which splits them by node and applies the coordinate weights.
 * The other tests cover the text file that stores the setting and the routines that create nodes
 * at random or from an image. Refusals are caught with error_of and compared with a message or
 * with no_error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/settings/kernel_control.h"
#include "support/datasets.h"
#include "support/display_level.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

using Tlists = std::vector<std::vector<unsigned>>;
using Tweight_lists = std::vector<std::vector<double>>;

// Coordinate 1 has the weight 0.0, so the second node lists it although it adds nothing to a
// distance; the shrinking test depends on that. The literals expected by the tests that start from
// here follow from these numbers and have to change with them.
Tkernel_control two_nodes() {
  return {.hierarchical_weights = {0.1, 0.7},
          .hierarchical_coordinate_weights = {{2.0, 0.5}, {0.0, 3.0}},
          .hierarchical_coordinates = {{0, 2}, {1, 3}},
          .true_dimension = 4};
}

// The result is indexed by sample: element i is a small dataset that holds the weighted
// coordinates of sample i, one entry per node. This is why x[0] and y[1] can be passed to the
// kernel function as two samples.
std::vector<Tdataset> node_data_of(const Tkernel_control& control, const Tdataset& dataset) {
  std::vector<Tdataset> node_data;
  control.convert_to_hierarchical_data_set(dataset, node_data);
  return node_data;
}

TEST(Hierarchy, GoesThroughItsFile) {
  const Tscratch_folder folder;
  Tkernel_control written = two_nodes();
  written.hierarchical_kernel_info_write_filename = folder.path("nodes");
  // two_nodes() leaves number_of_nodes alone, so it has to be derived from the weights before the
  // setting is written.
  written.make_consistent();
  written.write_hierarchical_kernel_info_to_file();
  // After the two kernel types come the node count, the node weights and the true dimension. The
  // weight lists follow, first their number and then each list behind its own length, and the
  // coordinate lists end the file in the same way.
  EXPECT_EQ(folder.read("nodes"),
            "0 3 2\n0.100000000000000 0.700000000000000 \n4\n"
            "2\n2\n2.000000000000000 0.500000000000000 \n2\n0.000000000000000 3.000000000000000 \n"
            "2 \n2 \n0 2 \n2 \n1 3 \n\n");

  const Tdisplay_level level(3);
  Tkernel_control read{.hierarchical_kernel_info_read_filename = folder.path("nodes")};
  // The check sum is the sum of the node weights, 0.1 + 0.7.
  EXPECT_TRUE(contains(output_of([&] { read.read_hierarchical_kernel_info_from_file(); }), ". Check sum is 0.8000"));
  EXPECT_EQ(read.hierarchical_coordinate_weights, written.hierarchical_coordinate_weights);
  EXPECT_EQ(read.hierarchical_coordinates, written.hierarchical_coordinates);
  EXPECT_EQ(std::tuple(read.number_of_nodes, read.true_dimension), std::tuple(2u, 4u));
}

TEST(Hierarchy, RefusesAFileThatContradictsItself) {
  const Tscratch_folder folder;
  const auto error_of_file = [&](const char* content) {
    Tkernel_control control{.hierarchical_kernel_info_read_filename = folder.write("nodes", content)};
    const std::string error = error_of([&] { control.read_hierarchical_kernel_info_from_file(); });
    // A refused file must leave no node weights behind, while an accepted one must have filled
    // them.
    EXPECT_EQ(control.hierarchical_weights.empty(), error != no_error);
    return error;
  };

  // One node of weight 1, true dimension 4, one list of two weights (1 1) and one list of two
  // coordinates (0 3). With dimension 4 the coordinates may run from 0 to 3 and must rise
  // strictly.
  EXPECT_EQ(error_of_file("0 2  1 1  4  1 2 1 1  1 2 0 3"), no_error);
  for (const char* content : {
           "0 2  2 1 1  4  1 2 1 1  1 2 0 3",       // a node without lists
           "0 2  1 1  4  2 2 1 1 0  1 2 0 3",       // a list of weights too many
           "0 2  1 1  4  1 2 1 1  0",               // no list of coordinates
           "0 2  1 1  4  1 1 1  1 2 0 3",           // a coordinate without a weight
           "0 2  1 1  4  1 2 1 1  1 2 3 0",         // coordinates that fall
           "0 2  1 1  4  1 2 1 1  1 2 3 3",         // or repeat
           "0 2  1 1  4  1 2 1 1  1 2 0 4",         // a coordinate at the true dimension
           "0 2  1 1  2  1 2 1 1  1 2 7 9",         // or beyond it
           "0 2  1 1  2  1 2 1 1  1 2 0 -1",        // or below 0
           "0 2  1 -1  4  1 2 1 1  1 2 0 3",        // a negative node
           "0 2  1 1  4  1 2 1 nan  1 2 0 3",       // a weight that is no number
           "9 2  1 1  4  1 2 1 1  1 2 0 3",         // an unknown kernel
           "0 2  1 1  4  4000000000 2 1 1  1 2 0",  // a count that nothing backs
           "0 2  1 1  4  1 2 1 1  1 2 0 3  1",      // a value after the last list
       })
    EXPECT_TRUE(contains(error_of_file(content), "is corrupted.")) << content;
}

TEST(Hierarchy, DoesNotWaitForAPipe) {
  const Tscratch_folder folder;
  Tkernel_control control{.hierarchical_kernel_info_read_filename = folder.path("pipe")};
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
  // The reader must therefore reject the file by its kind, or the test would hang.
  ASSERT_EQ(mkfifo(folder.path("pipe").c_str(), 0600), 0);
  EXPECT_TRUE(contains(error_of([&] { control.read_hierarchical_kernel_info_from_file(); }), "needs a regular file"));
}

TEST(Hierarchy, GivesOnePreKernelForDenseAndSparseSamplesInBothForms) {
  const Tdataset dense = dataset_of({{0.1, 5.0, 0.0, 0.3}, {0.0, 7.0, 0.8, 0.2}});
  // The first node sees 2 * (0.1 - 0) = 0.2 and 0.5 * (0 - 0.8) = -0.4, the second 3 * (0.3 - 0.2)
  // = 0.3. The gap between 5 and 7 in coordinate 1 vanishes under its zero weight.
  const double expected = 0.1 * (1.0 - std::exp(-0.2 * 0.2 - 0.4 * 0.4)) + 0.7 * (1.0 - std::exp(-0.3 * 0.3));

  Tkernel_control control = two_nodes();
  const auto H = [&](const Tdataset& x, const Tdataset& y) {
    return hierarchical_pre_kernel_function(control.get_hierarchical_weight_square_sum(), control.hierarchical_weights,
                                            x, y);
  };
  // The second pass expands the control in place, so the short lists have to be tried first. Dense
  // and sparse samples are also paired with each other, and a sample compared with itself must
  // give exactly 0 even then.
  for (const bool expanded : {false, true}) {
    if (expanded) control.expand_hierarchical_coordinates();
    const std::vector<Tdataset> forms[] = {node_data_of(control, dense), node_data_of(control, sparse_copy_of(dense))};
    for (const auto& x : forms)
      for (const auto& y : forms) {
        EXPECT_NEAR(H(x[0], y[1]), expected, 1e-15);
        EXPECT_EQ(H(x[1], y[1]), 0.0);
      }
  }
}

TEST(Hierarchy, JoinsTheNodeSamples) {
  const Tkernel_control control = two_nodes();
  Tdataset joined;
  // Only the samples from 1 up to but excluding 2 are joined, so the nines leave no trace. The
  // sample {1, 2, 3, 4} becomes 2 * 1, 0.5 * 3, 0 * 2 and 3 * 4, node after node.
  control.convert_to_hierarchical_GPU_data_set(node_data_of(control, dataset_of({{9, 9, 9, 9}, {1, 2, 3, 4}})), joined,
                                               1, 2);
  EXPECT_EQ(joined, dataset_of({{2, 1.5, 0, 12}}));

  std::vector<unsigned> starts;
  control.get_hierarchical_coordinate_intervals(starts);
  EXPECT_EQ(starts, (std::vector<unsigned>{0, 2, 4}));
}

TEST(Hierarchy, ExpandsAndShrinksToTheCoordinatesThatCount) {
  Tkernel_control control = two_nodes();
  control.expand_hierarchical_coordinates();
  EXPECT_EQ(control.hierarchical_coordinate_weights, (Tweight_lists{{2, 0, 0.5, 0}, {0, 0, 0, 3}}));

  // Shrinking drops each zero weight together with its coordinate, so the second node ends with
  // coordinate 3 alone and does not get back the coordinate 1 it began with.
  control.shrink_hierarchical_coordinates();
  EXPECT_EQ(control.hierarchical_coordinate_weights, (Tweight_lists{{2, 0.5}, {3}}));
  EXPECT_EQ(control.hierarchical_coordinates, (Tlists{{0, 2}, {3}}));

  // The second node still uses coordinate 3, which needs a dimension of at least 4.
  for (const unsigned too_small : {0, 3}) {
    control.true_dimension = too_small;
    EXPECT_TRUE(contains(error_of([&] { control.expand_hierarchical_coordinates(); }), "Cannot expand deep kernel"));
  }
}

TEST(Hierarchy, DealsDistinctCoordinatesEvenlyToRandomNodes) {
  for (const bool cyclic : {false, true})
    for (const auto& [nodes, saturation, total] :
         {std::tuple(1u, 0.1, 10u), {3, 0.5, 5}, {3, 1.0, 10}, {4, 2.5, 25}, {2, 2.0, 20}}) {
      SCOPED_TRACE(testing::Message() << nodes << " nodes, saturation " << saturation << ", cyclic " << cyclic);
      Tkernel_control control;
      control.init_random_hierarchical_weights(10, nodes, saturation, cyclic, 7, 1);
      EXPECT_EQ(control.get_total_number_of_hierarchical_coordinates(), total);
      // The division rounds up: 25 coordinates on 4 nodes give (25 + 3) / 4 = 7 at the fullest
      // node.
      EXPECT_EQ(control.get_max_number_hierarchical_coordinates_at_nodes(), (total + nodes - 1) / nodes);

      std::vector<unsigned> uses(10);
      for (const auto& coordinates : control.hierarchical_coordinates) {
        // Finding no neighbour pair with left >= right means that the list rises strictly, and so
        // holds no duplicate.
        EXPECT_EQ(std::ranges::adjacent_find(coordinates, std::greater_equal()), coordinates.end());
        for (const unsigned coordinate : coordinates) uses.at(coordinate)++;
      }
      // No coordinate is dealt twice before all 10 have been dealt once: a total of 5 leaves 5
      // unused, and 10 or more leave none.
      EXPECT_EQ(std::ranges::count(uses, 0u), 10 - std::min(total, 10u));
    }
}

TEST(Hierarchy, RefusesSaturationsThatLeaveNodesEmptyOrAlike) {
  const auto error_of_deal = [](unsigned nodes, double saturation) {
    return error_of([&] { Tkernel_control().init_random_hierarchical_weights(10, nodes, saturation, true, 1, 0); });
  };
  // 0.2 * 10 / 4 = 0.5 coordinates per node are too few. Further down, 3.0 * 10 / 2 = 15 exceed
  // the 10 that exist, whereas exactly 10 per node are accepted in the test above.
  EXPECT_EQ(error_of_deal(4, 0.2),
            "The specified saturation 0.20, the dimension 10 of the data, and the number of\n"
            "nodes 4 lead to 0.50 coordinates per node (less than one coordinate per node).");
  EXPECT_TRUE(contains(error_of_deal(2, 3.0), "15.00 coordinates per node (identical coordinates per node)."));
  EXPECT_NE(error_of_deal(0, 0.0), no_error);
}

TEST(Hierarchy, CutsAnImageIntoPatches) {
  Tkernel_control control = two_nodes();
  control.init_image_hierarchical_weights(2, 2, 5, 3);
  // Pixels are numbered row by row in an image 5 wide and 3 high, so the pixel below 0 is 5.
  // Patches at the right and lower border are cut off and hold fewer than four pixels.
  EXPECT_EQ(control.hierarchical_coordinates, (Tlists{{0, 1, 5, 6}, {2, 3, 7, 8}, {4, 9}, {10, 11}, {12, 13}, {14}}));
  EXPECT_EQ(control.hierarchical_weights, std::vector<double>(6, 1.0 / 6));
  EXPECT_EQ(control.true_dimension, 24u);
  EXPECT_NE(error_of([&] { control.init_image_hierarchical_weights(0, 2, 5, 3); }), no_error);
}

TEST(Hierarchy, ChangesANodeWeightByTheSquareOfItsRandomFactor) {
  Tkernel_control control = two_nodes();
  control.change_random_hierarchical_weights(0.25, 3, 4);

  std::srand(7);
  std::vector<double> factors(6);
  // Factors lie around 1 with a spread of 0.25. They are drawn node by node, the node weight
  // before its coordinate weights: 0 to 2 belong to the first node, 3 to the second node's weight,
  // and 5 to its second coordinate.
  for (double& factor : factors) factor = 0.75 + 0.5 * std::rand() / 2147483646.0;
  EXPECT_DOUBLE_EQ(control.hierarchical_weights[1], 0.7 * factors[3] * factors[3]);
  EXPECT_DOUBLE_EQ(control.hierarchical_coordinate_weights[1][1], 3.0 * factors[5]);
}

}  // namespace
}  // namespace nimbar::test
