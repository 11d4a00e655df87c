#include "cross_validation/voronoi_tree.h"

#include <gtest/gtest.h>

#include "support/datasets.h"
#include "support/display_level.h"
#include "support/records.h"

namespace nimbar::test {

namespace {

// Leaf slots only. The number of a centre is also its squared radius.
void set_cover(Tvoronoi_by_tree_node& node, const Tsubset_info& cover) {
  node.cover = cover;
  node.squared_radii.assign(cover.begin(), cover.end());
  node.children.assign(cover.size(), Tvoronoi_by_tree_node::no_child);
}

}  // namespace

TEST(VoronoiTree, CellsAndRecordVisitTheLastChildFirst) {
  const Tdisplay_level quiet(0);
  Tvoronoi_tree tree;
  EXPECT_EQ(record_of(tree), "0 \n0 \n0 \n0\n");
  set_cover(tree.node(Tvoronoi_tree::root), {1, 0, 4});
  set_cover(tree.node(tree.add_child(Tvoronoi_tree::root, 0)), {1, 2});
  set_cover(tree.node(tree.add_child(Tvoronoi_tree::root, 2)), {4, 3});

  EXPECT_EQ(tree.determine_cell_numbers(), 5u);
  EXPECT_EQ(tree.squared_radii_of_cells(), (std::vector<double>{0, 4, 3, 1, 2}));
  const std::string record =
      "3 1 0 1 \n3 \n1 0 4 \n3 \n-1 0 -1 \n3\n1.000000000000000 0.000000000000000 4.000000000000000 \n"
      "2 0 0 \n2 \n4 3 \n2 \n1 2 \n2\n4.000000000000000 3.000000000000000 \n"
      "2 0 0 \n2 \n1 2 \n2 \n3 4 \n2\n1.000000000000000 2.000000000000000 \n";
  EXPECT_EQ(record_of(tree), record);

  auto stored = record_from<Tvoronoi_tree>(record);
  stored.load_centres(dataset_of({{0}, {10}, {14}, {16}, {20}}));
  // At 5, 15 and 18 two centres are equally near, and the first one wins.
  for (const auto& [x, cell] : {std::pair{4.0, 0u}, {5.0, 3u}, {15.0, 4u}, {17.0, 2u}, {18.0, 1u}})
    EXPECT_EQ(stored.cell_of_sample(Tsample(Tpoint{x}, 0.0)), cell) << x;
}

TEST(VoronoiTree, AnyDepthFitsTheStack) {
  std::string record;
  for (unsigned depth = 0; depth < 100000; depth++) record += "1 1 \n1 \n0 \n1 \n-1 \n1\n0.000000000000000 \n";
  record += "1 0 \n1 \n0 \n1 \n0 \n1\n0.000000000000000 \n";

  auto tree = record_from<Tvoronoi_tree>(record);
  const Tdataset data = dataset_of({{1}});
  tree.load_centres(data);
  EXPECT_EQ(tree.cell_of_sample(data[0]), 0u);
  EXPECT_TRUE(record_of(tree) == record);
}

TEST(VoronoiTree, RefusesRecordsThatADescentCouldLeave) {
  const auto read = [](FILE* fp) { Tvoronoi_tree().read_from_file(fp); };
  EXPECT_FALSE(is_corrupted("2 0 0 \n2 \n0 1 \n2 \n0 1 \n2\n1.000000000000000 1.000000000000000 \n", read));
  for (const char* record : {
           "2 0 0 \n3 \n0 1 2 \n2 \n0 1 \n2\n1.000000000000000 1.000000000000000 \n",  // a centre without a slot
           "2 0 0 \n2 \n0 1 \n2 \n0 1 \n1\n1.000000000000000 \n",                      // a slot without a radius
           "2 0 0 \n2 \n0 1 \n2 \n0 2 \n2\n1.000000000000000 1.000000000000000 \n",    // a cell that does not exist
           "2 0 0 \n2 \n0 1 \n2 \n0 -1 \n2\n1.000000000000000 1.000000000000000 \n",   // a leaf without a cell
           "1 1 \n1 \n0 \n1 \n-1 \n1\n1.000000000000000 \n0 \n0 \n0 \n0 \n",           // a child without slots
           "-294967296 1 1",
           "2 0 2 \n2 \n0 1 \n2 \n0 1 \n2\n1.000000000000000 1.000000000000000 \n",  // a flag that is no bool
           "2 0 0 \n2 \n0 1 \n2 \n0 1 \n2\n1.000000000000000 1.000000000000000 1.000000000000000 \n",  // a radius too
                                                                                                       // many
       })
    EXPECT_TRUE(is_corrupted(record, read)) << record;
}

}  // namespace nimbar::test
