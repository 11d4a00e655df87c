/*
 * Checks how a data set is split into tasks and each task into cells, and that the result survives
 * being stored. A manager is built from settings and data, or read from a record together with the
 * data, because the record names samples by position. The helpers ask it for the members of a
 * cell, for the training data made of them, or for the cells a sample is routed to, and tests
 * compare these views with each other. Records with edited fields show which contradictions are
 * refused on reading.
 */
#include "cross_validation/working_set_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/random.h"
#include "support/datasets.h"
#include "support/display_level.h"
#include "support/records.h"

namespace nimbar::test {

namespace {

using Tlabels = std::vector<double>;

Tworking_set_control partition_by(unsigned method) {
  return {.partition_method = method,
          .number_of_covers = 2,
          .max_width = 3,
          .radius = 0.4,
          .size_of_cells = 60,
          .number_of_cells = 4,
          .subset_size = 350,
          .random_seed = 7};
}

// The record holds positions and no samples, so the data has to be handed over again, and data
// that does not match it is an error.
Tworking_set_manager manager_from(const std::string& record, const Tdataset& data) {
  Tworking_set_manager manager;
  read_text(record, [&](FILE* fp) { manager.read_from_file(fp, data); });
  return manager;
}

// The record with another type of tasks, the fourth value of its first line.
std::string with_type(std::string record, unsigned type) {
  // Three jumps past a space lead to the fourth value: in "1 0 1 0 4" start becomes 2, 4 and then
  // 6. The first values must therefore be parted by single spaces.
  std::size_t start = 0;
  for (unsigned value = 0; value < 3; value++) start = record.find(' ', start) + 1;
  return record.replace(start, record.find(' ', start) - start, std::to_string(type));
}

Tdataset cell_data(const Tworking_set_manager& manager, unsigned task, unsigned cell = 0) {
  Tdataset data;
  manager.build_working_set(data, task, cell);
  return data;
}

std::vector<unsigned> cell_sizes(const Tworking_set_manager& manager) {
  std::vector<unsigned> sizes;
  for (unsigned cell = 0; cell < manager.number_of_cells(0); cell++)
    sizes.push_back(manager.size_of_working_set_of_cell(0, cell));
  return sizes;
}

// What the cells of a task hold if each sample joins all that it is routed to.
std::vector<Tsubset_info> routed_cells(const Tworking_set_manager& manager, const Tdataset& data, unsigned task) {
  // Samples are taken in the order of the task's working set, so the lists can be compared with
  // the stored cells element by element, repeated draws included. at() throws if a sample is
  // routed to a cell that does not exist.
  std::vector<Tsubset_info> cells(manager.number_of_cells(task));
  for (const unsigned i : manager.working_set_of_task(task))
    for (const unsigned cell : manager.cells_of_sample(&data[i], task)) cells.at(cell).push_back(i);
  return cells;
}

void expect_cells_agree_with_routing(const Tworking_set_manager& manager, const Tdataset& data, unsigned task) {
  const std::vector<Tsubset_info> routed = routed_cells(manager, data, task);
  Tsubset_info members;
  for (unsigned cell = 0; cell < routed.size(); cell++) {
    const Tsubset_info& own = manager.working_set_of_cell(task, cell);
    // Where all samples are routed alike, a sample goes to every cell, so each routed list equals
    // the whole working set instead of the cell.
    EXPECT_EQ(routed[cell], manager.routes_all_samples_alike(task) ? manager.working_set_of_task(task) : own);
    members.insert(members.end(), own.begin(), own.end());
  }
  // Laid end to end, the cells of a partition hold the members of the task with the same
  // multiplicity. Overlapping cells hold some sample more often, and then cells_are_partition has
  // to be false.
  EXPECT_EQ(std::ranges::is_permutation(members, manager.working_set_of_task(task)), manager.cells_are_partition());
}

class WorkingSetManager : public testing::Test {
  // A member of the fixture, so the level is set before the body of a test runs and kept until it
  // ends.
  Tdisplay_level quiet{0};
};

class EveryPartition : public WorkingSetManager, public testing::WithParamInterface<unsigned> {};

}  // namespace

TEST_F(WorkingSetManager, AllVersusAllPairsTheClassesInOrder) {
  const Tdataset data = line_with({5, -2, 9, 5, -2, 5});
  // More than two classes override the bootstrap tasks asked for: type and number of tasks are
  // replaced by the 3 pairs (-2, 5), (-2, 9) and (5, 9), in this order.
  const Tworking_set_manager manager({.number_of_tasks = 9, .working_set_selection = BOOT_STRAP}, data);

  EXPECT_EQ(manager.get_working_set_control().working_set_selection, MULTI_CLASS_ALL_VS_ALL);
  EXPECT_EQ(manager.get_working_set_control().number_of_tasks, 3u);
  // The smaller class comes first, each class in the order of the data: samples 1 and 4 carry -2,
  // and 0, 3 and 5 carry 5.
  EXPECT_EQ(manager.working_set_of_task(0), (Tsubset_info{1, 4, 0, 3, 5}));
  EXPECT_EQ(manager.working_set_of_task(1), (Tsubset_info{1, 4, 2}));
  EXPECT_EQ(manager.get_labels_of_task(2), (std::vector<int>{5, 9}));

  const Tdataset cell = cell_data(manager, 0);
  EXPECT_EQ(cell.get_labels(), (Tlabels{-1, -1, 1, 1, 1}));
  // The triple keeps the two labels that -1 and 1 stand for, and then the more frequent one: 5
  // occurs three times, -2 twice.
  EXPECT_EQ(cell.get_original_labels(), (Tlabel_triple{{-2, 5}, 5}));
  EXPECT_EQ(data.get_labels(), (Tlabels{5, -2, 9, 5, -2, 5}));
}

TEST_F(WorkingSetManager, OneVersusAllSetsEachClassApartInAppendedTasksToo) {
  Tworking_set_manager manager({.working_set_selection = MULTI_CLASS_ONE_VS_ALL}, line_with({5, -2, 9, 5, -2}));
  // The manager is appended to itself, so the argument of push_back is also the object that grows.
  // Task 4 is then task 1 once more.
  manager.push_back(manager);

  ASSERT_EQ(manager.number_of_tasks(), 6u);
  for (const unsigned task : {1, 4}) {
    // Task 1 belongs to class 5, the second in ascending order. Its samples 0 and 3 lead with the
    // label 1, and the rest follows class by class, -2 before 9.
    EXPECT_EQ(manager.working_set_of_task(task), (Tsubset_info{0, 3, 1, 4, 2}));
    EXPECT_EQ(cell_data(manager, task).get_labels(), (Tlabels{1, 1, -1, -1, -1}));
    EXPECT_EQ(cell_data(manager, task).get_original_labels(), (Tlabel_triple{{-1, 1}, -1}));
  }
}

TEST_F(WorkingSetManager, SingleTasksCopySamplesOnlyToRelabelThem) {
  struct Tcase {
    Tworking_set_control control;
    Tlabels labels, trained_on;
    Tlabel_triple original;
  };
  // Two classes make a single task even for one-versus-all. A class on its own is trained as -1,
  // and regression leaves the labels alone and has no original labels to keep.
  const Tcase cases[] = {
      {{.working_set_selection = MULTI_CLASS_ONE_VS_ALL}, {1, 0, 1}, {1, -1, 1}, {{0, 1}, 1}},
      {{}, {1, -1, -1}, {1, -1, -1}, {{-1, 1}, -1}},
      {{}, {1, 1}, {-1, -1}, {{1, 1}, 1}},
      {{.classification = false}, {2, 3}, {2, 3}, {}},
  };
  for (const auto& [control, labels, trained_on, original] : cases) {
    const Tworking_set_manager manager(control, line_with(labels));
    const Tdataset cell = cell_data(manager, 0);
    EXPECT_EQ(manager.number_of_tasks(), 1u);
    EXPECT_EQ(cell.get_labels(), trained_on);
    EXPECT_EQ(cell.get_original_labels(), original);
    // A cell owns copies of its samples just where a label changes, since the data set must keep
    // its own labels.
    EXPECT_EQ(cell.owns_samples(), labels != trained_on);
  }
}

TEST_F(WorkingSetManager, BootstrapTasksAreDrawnWithSuccessiveSeeds) {
  const Tworking_set_manager manager({.classification = false,
                                      .bootstrap_size = 8,
                                      .number_of_tasks = 3,
                                      .working_set_selection = BOOT_STRAP,
                                      .random_seed = 4},
                                     line_with(Tlabels(5)));
  ASSERT_EQ(manager.number_of_tasks(), 3u);
  // Task t is drawn with random_seed + t, here 4 + 2 = 6. Eight draws from five samples have to
  // repeat some.
  EXPECT_EQ(manager.working_set_of_task(2), random_multiset(id_permutation(5), 8, 6));
}

TEST_F(WorkingSetManager, ChunksAreEvenAndMayBeEmpty) {
  // Eight samples with cells of size 4 give three chunks and not two, and their sizes differ by at
  // most one. The derived number of cells is written back to the settings.
  Tworking_set_manager manager({.partition_method = RANDOM_CHUNK_BY_SIZE, .size_of_cells = 4}, line_with(Tlabels(8)));
  EXPECT_EQ(cell_sizes(manager), (std::vector<unsigned>{3, 3, 2}));
  EXPECT_EQ(manager.get_working_set_control().number_of_cells, 3u);

  manager.assign({.partition_method = RANDOM_CHUNK_BY_NUMBER, .number_of_cells = 3}, line_with({3, 4}));
  EXPECT_EQ(cell_sizes(manager), (std::vector<unsigned>{1, 1, 0}));
  EXPECT_TRUE(cell_data(manager, 0, 2).empty());
}

// The working set of a pair of classes holds one class after the other, and a bootstrap draw holds samples in the order
// of the draw and some of them more than once. So do their cells.
TEST_P(EveryPartition, SamplesLieWhereTheyAreRoutedBeforeAndAfterStoring) {
  const Tdataset data = three_classes(600);
  Tworking_set_control draws = partition_by(GetParam());
  // Needed because a classification of three classes would turn the draws into pairs of classes.
  draws.classification = false;
  draws.working_set_selection = BOOT_STRAP;
  draws.bootstrap_size = 500;
  draws.number_of_tasks = 3;
  for (const Tworking_set_control& control : {partition_by(GetParam()), draws}) {
    const Tworking_set_manager built(control, data);
    const Tworking_set_manager stored = manager_from(record_of(built), data);
    EXPECT_EQ(record_of(stored), record_of(built));

    for (const Tworking_set_manager& manager : {built, stored})
      for (unsigned task = 0; task < 3; task++) {
        const unsigned cells = manager.number_of_cells(task);
        EXPECT_EQ(cells > 1, GetParam() != NO_PARTITION);
        // Relies on the order of the enumerators: the methods below VORONOI_BY_RADIUS send a
        // sample to every cell. The positive radius checked next is expected from VORONOI_BY_SIZE
        // on, which leaves out VORONOI_BY_RADIUS itself.
        EXPECT_EQ(manager.routes_all_samples_alike(task), GetParam() < VORONOI_BY_RADIUS);
        EXPECT_EQ(manager.get_squared_radius_of_cell(task, cells - 1) > 0.0, GetParam() >= VORONOI_BY_SIZE);
        expect_cells_agree_with_routing(manager, data, task);
      }
  }
}

INSTANTIATE_TEST_SUITE_P(WorkingSetManager, EveryPartition, testing::Range<unsigned>(0, PARTITION_TYPES_MAX));

TEST_F(WorkingSetManager, CentresAreNamedByTheirPositionsInTheTrainingSet) {
  const Tdataset data = three_classes(300);
  const Tworking_set_manager manager(partition_by(VORONOI_BY_SIZE), data);
  const Tsubset_info& centres = manager.cover_of_task(2);
  for (unsigned cell = 0; cell < centres.size(); cell++) {
    // Task 2 holds a part of the data, so positions within the task differ from positions in the
    // data set. Finding the centre once in its own cell shows that the latter are stored.
    EXPECT_EQ(std::ranges::count(manager.working_set_of_cell(2, cell), centres[cell]), 1);
    Tdataset routed;
    // Routes the samples of the task as if they were new ones; the result has to match the stored
    // cell.
    manager.build_working_set(routed, data.subset(manager.working_set_of_task(2)), 2, cell);
    EXPECT_TRUE(routed == cell_data(manager, 2, cell));
  }
}

TEST_F(WorkingSetManager, TreesGrowUntilTheirCellsAreSmallEnough) {
  struct Tcase {
    double shrink_factor;
    unsigned max_tree_depth, max_width, last_depth;
  };
  const Tdataset data = three_classes(500);
  // Overrides the quiet level of the fixture, because the depths are read from the printed
  // details.
  const Tdisplay_level details(2);
  // A max_tree_depth of 0 ends at depth 1 here, the others at the depth they name. The width
  // 0x80000000 is 2^31, twice of which no longer fits into 32 bits. Cells stay within 60 samples
  // under each setting.
  for (const auto& [shrink_factor, max_tree_depth, max_width, last_depth] :
       {Tcase{2.0, 2, 0, 2}, {2.0, 0, 9, 1}, {2.0, 0, 0x80000000, 1}, {1.0, 0, 0, 1}, {1.5, 3, 0, 3}}) {
    Tworking_set_manager manager;
    const Tworking_set_control control{.classification = false,
                                       .partition_method = VORONOI_TREE_BY_SIZE,
                                       .shrink_factor = shrink_factor,
                                       .max_tree_depth = max_tree_depth,
                                       .max_width = max_width,
                                       .size_of_cells = 60,
                                       .random_seed = 1};
    const std::string output = output_of([&] { manager.assign(control, data); });
    EXPECT_LE(std::ranges::max(cell_sizes(manager)), 60u);
    EXPECT_TRUE(contains(output, formatted("depth %u.", last_depth)));
    EXPECT_FALSE(contains(output, formatted("depth %u.", last_depth + 1)));
  }
}

TEST_F(WorkingSetManager, RegionsComeSmallestFirstAndOutsidersGoToTheNearest) {
  const Tworking_set_manager manager = manager_from(
      "0 0 1 0 5 1 1 0.500000000000000 3 1 0 0.000000000000000 1\n0 0  1 \n4 \n0 1 2 3 \n\n  1 \n2 \n3 \n0 1 2 \n2 "
      "\n2 3 \n\n\n1 \n2 \n0 3 \n\n  1 2\n4.000000000000000 1.000000000000000 \n  0 \n0 \n0 \n0\n",
      line_with(Tlabels(4)));
  std::vector<unsigned> cells{0};
  for (const double x : {2.0, 9.0, -9.0}) manager.append_cells_of_sample(Tsample(Tpoint{x}, 0.0), 0, cells);
  // The point 2.0 lies on the edge of both regions, whose centres are samples 0 and 3 with the
  // squared radii 4 and 1; region 1 comes first for its smaller radius. 9.0 and -9.0 lie outside
  // both and go to the nearest centre. The leading 0 was there before and shows that cells are
  // appended.
  EXPECT_EQ(cells, (std::vector<unsigned>{0, 1, 0, 1, 0}));
}

TEST_F(WorkingSetManager, RegionsThatMayIgnoreEverySampleStillGiveACell) {
  const Tworking_set_manager manager({.partition_method = OVERLAP_BY_SIZE, .ignore_fraction = 1.0, .size_of_cells = 4},
                                     line_with(Tlabels(5)));
  EXPECT_EQ(cell_sizes(manager), std::vector<unsigned>{5});
  EXPECT_GT(manager.get_squared_radius_of_cell(0, 0), 0.0);
}

TEST_F(WorkingSetManager, SeedsBeyondTheLargestStillReproduceARun) {
  Tworking_set_control control = partition_by(OVERLAP_BY_SIZE);
  // The second cover is drawn with the next seed. INT_MAX + 1 would overflow an int, which is
  // undefined behaviour, so the seeds go on at 0.
  control.random_seed = INT_MAX;
  const Tsubset_info both_rounds = Tworking_set_manager(control, three_classes(200)).cover_of_task(0);
  control.random_seed = 0;
  control.number_of_covers = 1;
  const Tsubset_info second_round = Tworking_set_manager(control, three_classes(200)).cover_of_task(0);
  // Compared from the back, because the centres of the second round are the tail of the joint
  // cover.
  EXPECT_TRUE(std::equal(second_round.rbegin(), second_round.rend(), both_rounds.rbegin()));
}

TEST_F(WorkingSetManager, AppendedTasksContinueTheNumbersAndKeepTheirCells) {
  const Tdataset data = three_classes(100);
  Tworking_set_manager manager;
  manager.push_back(Tworking_set_manager({.classification = false}, data));
  const Tworking_set_manager before = manager;
  // Built from an equal data set that is another object, so data sets are compared by content.
  // Random chunks may follow an unpartitioned task; both send a sample to every cell.
  manager.push_back(Tworking_set_manager(partition_by(RANDOM_CHUNK_BY_NUMBER), three_classes(100)));

  EXPECT_EQ(before.total_number_of_working_sets(), 1u);
  for (const Tworking_set_manager& combined : {manager, manager_from(record_of(manager), data)}) {
    // One cell of the regression task and four of task 1 come before task 2, so its cell 1 has the
    // number 1 + 4 + 1 = 6. In all there are 1 + 3 * 4 = 13.
    EXPECT_EQ(combined.working_set_number(2, 1), 6u);
    EXPECT_EQ(combined.total_number_of_working_sets(), 13u);
    // Each of the 100 samples is in the regression task and in two of the three pairs, which makes
    // 300; the integer division gives 23.
    EXPECT_EQ(combined.average_working_set_size(), 300u / 13);
    EXPECT_EQ(combined.cells_of_sample(&data[0], 3), (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_TRUE(combined.get_labels_of_task(3).empty());
  }
}

TEST_F(WorkingSetManager, RefusesToAppendTasksThatItWouldMisread) {
  const Tdataset data = three_classes(100);
  Tworking_set_manager manager({}, data);
  const std::pair<Tworking_set_manager, const char*> cases[] = {
      {{{}, three_classes(99)}, "different data sets."},
      {{}, "different data sets."},
      {{partition_by(VORONOI_BY_RADIUS), data}, "different partition methods."},
      {{{.classification = false}, data}, "different types of tasks."},
      {{{.working_set_selection = MULTI_CLASS_ONE_VS_ALL}, data}, "different types of tasks."},
  };
  for (const auto& refused : cases)
    EXPECT_TRUE(contains(error_of([&] { manager.push_back(refused.first); }), refused.second));
  EXPECT_EQ(manager.number_of_tasks(), 3u);

  Tworking_set_manager regression({.classification = false, .working_set_selection = MULTI_CLASS_ONE_VS_ALL}, data);
  EXPECT_TRUE(contains(error_of([&] { regression.push_back(Tworking_set_manager({.classification = false}, data)); }),
                       "different types of tasks."));
}

TEST_F(WorkingSetManager, ReportsMisuse) {
  Tworking_set_manager manager;
  EXPECT_EQ(error_of([&] { manager.average_working_set_size(); }),
            "Tried to access task -1 in a working_set_manager that only has 0 tasks.");
  EXPECT_TRUE(contains(error_of([&] { manager.push_back(Tsubset_info{0}); }), "having loaded a data set."));
  EXPECT_TRUE(contains(error_of([&] { manager.assign({}, Tdataset()); }), "load an empty dataset"));
  EXPECT_TRUE(contains(error_of([&] { manager.assign({}, line_with({1, 0.5})); }), "not have integer labels."));
  // 3e9 is a whole number but exceeds the range of a 32-bit int.
  EXPECT_TRUE(contains(error_of([&] { manager.assign({}, line_with({1, 3e9})); }), "not have integer labels."));

  manager.assign({}, line_with({1, 2}));
  EXPECT_TRUE(contains(error_of([&] { manager.push_back(Tsubset_info{}); }), "that has no labels."));
  EXPECT_EQ(error_of([&] { cell_data(manager, 0, 1); }),
            "Tried to access cell 1 of task 0 in a working_set_manager that only has 1 cells.");
}

// The settings come first, then two flags, the working sets, cells, covers, squared radii, trees
// and class labels. Counts precede their lists and are written for empty blocks as well, so a
// reader knows how many values follow.
TEST_F(WorkingSetManager, RecordListsEachFieldOfAllTasks) {
  EXPECT_EQ(record_of(Tworking_set_manager({}, line_with({4, 2, 4}))),
            "1 0 1 0 0 1 1 0.500000000000000  0 1 0 0.000000000000000  -1 \n"
            "1 0 1 \n3 \n0 1 2 \n\n"
            "1 \n1 \n3 \n0 1 2 \n\n\n"
            "1 \n1 \n0 \n\n"
            "1 0\n"
            "0 \n0 \n0 \n0\n"
            "2 \n2 4 \n");
}

TEST_F(WorkingSetManager, RefusesRecordsThatDoNotFitTogetherOrToTheData) {
  // Kept in the order of the record, as the fields after FLAGS are joined by counting up to
  // LABELS.
  enum Tfield { METHOD, FLAGS, WORKING_SETS, CELLS, COVERS, RADII, TREES, LABELS };
  using Trecord = std::vector<std::string>;
  const Trecord voronoi{"4",
                        "1 0",
                        "1 \n3 \n0 1 2 \n\n",
                        "1 \n2 \n2 \n0 1 \n1 \n2 \n\n\n",
                        "1 \n2 \n0 2 \n\n",
                        "1 2\n1.000000000000000 1.000000000000000 \n",
                        "0 \n0 \n0 \n0\n",
                        "2 \n2 4 \n"};
  const Trecord regions{"5", "0 0", voronoi[2], voronoi[3], voronoi[4], voronoi[5], voronoi[6], voronoi[7]};
  // The centres are in the tree, so the cover is empty. The radii stand in both places and have to
  // agree.
  const Trecord tree{"6",
                     "1 1",
                     voronoi[2],
                     voronoi[3],
                     "1 \n0 \n\n",
                     voronoi[5],
                     "2 0 0 \n2 \n0 2 \n2 \n0 1 \n2\n1.000000000000000 1.000000000000000 \n",
                     voronoi[7]};
  const Trecord whole{"0",     "1 0",      voronoi[2], "1 \n1 \n3 \n0 1 2 \n\n\n", "1 \n1 \n0 \n\n",
                      "1 0\n", voronoi[6], voronoi[7]};
  // Each case replaces one field of a sound record. Read as an unsigned count, -294967296 is
  // 4000000000, far more than the data can fill. A partition may neither hold a sample twice nor
  // leave one out; regions may share samples, but sample 2 may not be left without a cell.
  const struct {
    Trecord sound;
    Tfield field;
    const char* text;
    const char* message = "is corrupted.";
  } cases[] = {
      {voronoi, FLAGS, "1 1"},
      {voronoi, WORKING_SETS, "2 \n3 \n0 1 2 \n0 \n\n"},
      {voronoi, WORKING_SETS, "-294967296 \n3 \n0 1 2 \n\n"},
      {voronoi, WORKING_SETS, "1 \n3 \n0 1 3 \n\n", "Trying to get sample number 3 of a dataset of size 3"},
      {voronoi, CELLS, "1 \n2 \n2 \n0 3 \n1 \n2 \n\n\n",
       "Trying to access sample 3 in a dataset containing only 3 samples."},
      {voronoi, COVERS, "1 \n2 \n0 3 \n\n", "Trying to get sample number 3 of a dataset of size 3"},
      {voronoi, COVERS, "1 \n3 \n0 1 2 \n\n"},
      {voronoi, RADII, "1 1\n1.000000000000000 \n"},
      {voronoi, RADII, "1 2\n1.000000000000000 nan \n"},
      {voronoi, LABELS, "1 \n2 \n"},
      {voronoi, LABELS, "2 \n2 3 \n", "which separate the classes 2, 3, for data with the classes 2, 4."},
      {regions, RADII, "1 0\n"},
      {tree, RADII, "1 2\n1.000000000000000 0.500000000000000 \n"},
      {tree, TREES, "3 0 0 0 \n3 \n0 1 2 \n3 \n0 1 2 \n3\n1.000000000000000 1.000000000000000 1.000000000000000 \n"},
      {tree, TREES, "2 0 0 \n2 \n0 3 \n2 \n0 1 \n2\n1.000000000000000 1.000000000000000 \n",
       "Trying to get sample number 3 of a dataset of size 3"},
      {voronoi, CELLS, "1 \n2 \n2 \n1 0 \n1 \n2 \n\n\n"},
      {voronoi, CELLS, "1 \n2 \n2 \n0 0 \n1 \n2 \n\n\n"},
      {voronoi, CELLS, "1 \n2 \n2 \n0 1 \n2 \n1 2 \n\n\n"},
      {voronoi, CELLS, "1 \n2 \n1 \n0 \n1 \n2 \n\n\n"},
      {regions, CELLS, "1 \n2 \n2 \n0 1 \n1 \n1 \n\n\n"},
      {whole, CELLS, "1 \n0 \n\n"},
      {whole, CELLS, "-294967296"},
  };

  Tworking_set_manager manager;
  const auto error_of_reading = [&](const Trecord& fields) {
    std::string text =
        "1 0 1 0 " + fields[METHOD] + " 1 1 0.500000000000000 2 1 0 0.000000000000000 1\n" + fields[FLAGS];
    for (unsigned field = FLAGS + 1; field <= LABELS; field++) text += ' ' + fields[field];
    return error_of([&] { read_text(text, [&](FILE* fp) { manager.read_from_file(fp, line_with({4, 2, 4})); }); });
  };
  for (auto [record, field, text, message] : cases) {
    // The sound record has to be read first: it proves that the edit alone causes the error, and
    // it fills the manager, whose state must outlast the failed reading that follows.
    ASSERT_EQ(error_of_reading(record), no_error);
    const std::string before = record_of(manager);
    record[field] = text;
    EXPECT_TRUE(contains(error_of_reading(record), message)) << text;
    EXPECT_EQ(record_of(manager), before);
  }
}

// A type makes its tasks of the classes of the data: one for each pair of classes, one for each class against the rest,
// or single tasks and bootstrap draws of at most two classes. Appended managers repeat the tasks of a multi-class type.
// A single task holds all samples, and a draw as many as its settings say.
TEST_F(WorkingSetManager, RefusesRecordsWhoseTypeContradictsTheirTasks) {
  constexpr unsigned full = FULL_SET, pairs = MULTI_CLASS_ALL_VS_ALL, one_vs_all = MULTI_CLASS_ONE_VS_ALL,
                     draws = BOOT_STRAP;
  // Three classes make three pairs, so the number of tasks cannot tell the two multi-class types
  // apart and their members have to. Four classes make four tasks or six.
  const Tdataset two = line_with({1, 2, 2}), three = line_with({1, 2, 3, 3}), four = line_with({1, 2, 3, 4, 2});
  const struct {
    const Tdataset& data;
    Tworking_set_control control;
    unsigned type;
    bool is_read;
    bool appended = false;
  } cases[] = {
      {four, {.working_set_selection = one_vs_all}, one_vs_all, true},
      {four, {.working_set_selection = one_vs_all}, pairs, false},  // 4 tasks for 6 pairs
      {four, {.working_set_selection = one_vs_all}, full, false},
      {four, {.working_set_selection = one_vs_all}, draws, false},
      {four, {.working_set_selection = pairs}, pairs, true},
      {four, {.working_set_selection = pairs}, one_vs_all, false},   // 6 tasks for 4 classes
      {three, {.working_set_selection = pairs}, one_vs_all, false},  // 3 tasks of two classes each
      {three, {.working_set_selection = one_vs_all}, pairs, false},  // 3 tasks of three classes each
      {three, {.working_set_selection = one_vs_all}, one_vs_all, true, true},
      {three, {.working_set_selection = one_vs_all}, pairs, false, true},  // 6 tasks of three classes each
      {two, {}, full, true},
      {two, {}, draws, false},  // a draw of 3 samples where the settings say 0
      {two, {}, pairs, false},
      {two, {}, one_vs_all, false},
      {two, {.bootstrap_size = 2, .number_of_tasks = 3, .working_set_selection = draws}, draws, true},
      {two, {.bootstrap_size = 2, .number_of_tasks = 3, .working_set_selection = draws}, pairs, false},
      {two, {.bootstrap_size = 2, .number_of_tasks = 3, .working_set_selection = draws}, full, false},  // 2 samples
      {three, {.classification = false}, full, true},
      {three, {.classification = false}, one_vs_all, false},  // 1 task for 3 classes
      {three, {.classification = false, .working_set_selection = one_vs_all}, one_vs_all, true},
      {three, {.classification = false, .working_set_selection = one_vs_all}, pairs, false},  // of all classes
  };

  for (const auto& one : cases) {
    const auto& [data, control, type, is_read, appended] = one;
    Tworking_set_manager manager(control, data);
    if (appended) manager.push_back(manager);
    const std::string record = with_type(record_of(manager), type);
    SCOPED_TRACE(testing::Message() << "type " << control.working_set_selection << " as " << type << " of "
                                    << data.class_labels().size() << " classes");
    const std::string error = error_of([&] { manager_from(record, one.data); });
    if (is_read)
      EXPECT_EQ(error, no_error);
    else
      EXPECT_TRUE(contains(error, "is corrupted."));
  }
}

// A task of a multi-class type holds its classes one after the other, each in the order of the data. The cells that
// follow it are edited alike.
TEST_F(WorkingSetManager, RefusesTasksOfClassesInAnotherOrderOrWithRepeatedSamples) {
  const Tdataset data = line_with({1, 2, 3, 3});
  const std::string record = record_of(Tworking_set_manager({.working_set_selection = MULTI_CLASS_ALL_VS_ALL}, data));
  const std::string classes_1_and_3 = "\n0 2 3 \n";
  ASSERT_EQ(manager_from(record, data).working_set_of_task(1), (Tsubset_info{0, 2, 3}));
  // In turn, one class is out of order, the classes are exchanged, and a sample is named twice.
  for (const std::string edited : {"\n0 3 2 \n", "\n2 3 0 \n", "\n0 2 2 \n"}) {
    std::string damaged = record;
    // The same text stands in the working set and in its cell. Both are edited, or the record
    // could be refused merely because the two disagree.
    for (std::size_t at = 0; (at = damaged.find(classes_1_and_3, at)) != std::string::npos; at += edited.size())
      damaged.replace(at, classes_1_and_3.size(), edited);
    EXPECT_TRUE(contains(error_of([&] { manager_from(damaged, data); }), "is corrupted.")) << damaged;
  }
}

}  // namespace nimbar::test
