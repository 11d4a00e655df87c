/*
 * Checks how datasets hold, share, select and label their samples, and how they exchange them with
 * matrices and files. A dataset either owns its samples or borrows them from others, and this
 * decides whether assigning and appending copy a sample or share it. Sharing becomes visible when
 * a label changed through one dataset shows up in another, or when addresses are equal. Most tests
 * use samples that differ only in their labels, so a comparison of datasets shows at once which
 * samples were taken and in which order.
 */
#include "foundation/data/dataset.h"

#include <numeric>
#include <thread>

#include "foundation/io/file.h"
#include "support/datasets.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {

namespace {

// Since a number does not convert implicitly to a point, the inner braces mean that many copies of
// the point 0, not a list of two points.
Tdataset labelled(const std::vector<double>& labels) { return dataset_of({labels.size(), Tpoint{0.0}}, labels); }

}  // namespace

TEST(Dataset, IsBuiltFromAMatrixOrItsTranspose) {
  const double rows[] = {1, 2, 3, 4, 5, 6};
  // The same two samples stored column by column, which the last constructor argument announces.
  const double columns[] = {1, 4, 2, 5, 3, 6};
  const double labels[] = {-1, 1};
  const Tdataset expected = dataset_of({{1, 2, 3}, {4, 5, 6}}, {-1, 1});
  EXPECT_EQ(Tdataset(rows, 2, 3, labels), expected);
  EXPECT_EQ(Tdataset(columns, 2, 3, labels, true), expected);
  EXPECT_FALSE(expected.is_unsupervised_data());
  EXPECT_TRUE(Tdataset(rows, 2, 3, nullptr).is_unsupervised_data());
  // Without dimensions no matrix is read, so it may be null, but the labels still count.
  EXPECT_EQ(Tdataset(nullptr, 2, 0, labels).get_labels(), expected.get_labels());
}

TEST(Dataset, AssignmentCopiesIntoAnOwnerAndSharesWithABorrower) {
  Tdataset source = labelled({1, 2});
  // Copy construction shares the samples even when the source owns them, so the later relabelling
  // is visible here. Assignment looks at the target instead: a default-constructed one borrows,
  // one that has its own samples copies.
  const Tdataset constructed(source);
  Tdataset borrower;
  Tdataset owner = labelled({7});
  borrower = source;
  owner = source;

  source.change_labels(2, 5);
  // The shared samples must survive this, as the two borrowers are compared only afterwards.
  source.clear();
  EXPECT_FALSE(source.owns_samples());
  EXPECT_EQ(constructed, labelled({1, 5}));
  EXPECT_EQ(borrower, labelled({1, 5}));
  EXPECT_EQ(owner, labelled({1, 2}));

  // From here on the borrower has copies of its own, so its new label must not reach the other
  // dataset.
  borrower.enforce_ownership();
  borrower.set_label_of_sample(0, 9);
  EXPECT_EQ(constructed, labelled({1, 5}));
}

TEST(Dataset, AppendingCopiesIntoAnOwnerAndSharesWithABorrower) {
  Tsample sample(Tpoint{0.0}, 2.0);
  Tdataset owner = labelled({1});
  Tdataset borrower;
  owner.push_back(&sample);
  borrower.push_back(&sample);
  borrower.push_back(owner);
  EXPECT_NE(&owner[1], &sample);
  EXPECT_EQ(&borrower[0], &sample);
  EXPECT_EQ(&borrower[1], &owner[0]);
  // A sample counts as blocked while a borrower refers to it.
  EXPECT_TRUE(owner[0].blocked());
  // Passing a reference instead of a pointer demands a copy, which only an owner can keep.
  EXPECT_EQ(error_of([&] { borrower.push_back(sample); }),
            "Trying to push a sample into a data set, that does not own its samples.");
}

// The matrix is long enough for huge pages, so that a sample which is freed too early is gone for good.
TEST(Dataset, BorrowedAndCopiedSamplesOutliveTheirSources) {
  constexpr unsigned size = 70000;
  std::vector<double> matrix(2 * size);
  std::iota(matrix.begin(), matrix.end(), 0.0);
  // Sample i is (2i, 2i + 1) with label i. Each call returns a temporary that is destroyed at the
  // end of the statement using it.
  const auto large_set = [&] { return Tdataset(matrix.data(), size, 2, matrix.data()); };

  const Tsample copy = large_set()[1];
  Tdataset borrower = large_set().subset({size - 1});
  // Scaling multiplies by the first vector and adds the second, so sample 2 changes from (4, 5) to
  // (4, 11).
  borrower.push_back(large_set().scaled({1, 2}, {0, 1}).subset({2}));
  EXPECT_EQ(copy, Tsample(Tpoint{2, 3}, 1));
  EXPECT_EQ(borrower, dataset_of({{2 * size - 2, 2 * size - 1}, {4, 11}}, {size - 1, 2}));
}

TEST(Dataset, MayBeItsOwnSource) {
  Tdataset dataset = labelled({1, 2});
  dataset.copy(dataset);
  // The labels are now 1, 2, 1, 2, of which the positions 3, 0 and 1 give 2, 1, 2. Clearing the
  // target before reading the source would lose them.
  dataset.push_back(dataset);
  dataset.create_subset(dataset, {3, 0, 1});
  EXPECT_EQ(dataset, labelled({2, 1, 2}));
}

TEST(Dataset, HandsOutBlockedSamplesToSeveralThreads) {
  const Tdataset dataset = labelled({1, 2});
  {
    // The thread is joined at the end of the block, so the check after it runs when both handles
    // are gone and the sample must be free again.
    const std::jthread other([&] { dataset.sample(1); });
    EXPECT_TRUE(dataset.sample(1)->blocked());
  }
  EXPECT_FALSE(dataset[0].blocked());
  EXPECT_EQ(error_of([&] { dataset.sample(2); }), "Trying to access sample 2 in a dataset containing only 2 samples.");
}

TEST(Dataset, SubsetsFollowTheirPositions) {
  const Tdataset dataset = labelled({5, 6, 7});
  Tdataset part = labelled({1});
  for (const bool take_ownership : {true, false}) {
    // Positions may repeat and come in any order. With ownership the target gets copies, without
    // it the very samples of the dataset.
    dataset.create_subset(part, {2, 0, 2}, take_ownership);
    EXPECT_EQ(part, labelled({7, 5, 7}));
    EXPECT_EQ(&part[1] != &dataset[0], take_ownership);
  }
  EXPECT_EQ(part.create_subset_info_with_label(7), (Tsubset_info{0, 2}));
  EXPECT_EQ(error_of([&] {
              dataset.create_subset(part, {0, 3});
            }),
            "Trying to get sample number 3 of a dataset of size 3");
  // Position 0 was valid, but the error leaves no partial subset and none of the old content.
  EXPECT_TRUE(part.empty());
}

TEST(Dataset, OnlyBinarySubsetsRememberTheirLabels) {
  const Tdataset dataset = labelled({3, -2, 3, 0.5, 4, 3e9});
  // The triple holds the smaller label, the larger one and the label of the last sample. A single
  // label fills both places, as in {3, 3}. Three different labels, a fraction, a value beyond the
  // range of a 32-bit int, and an empty subset give an empty triple.
  const std::pair<Tsubset_info, Tlabel_triple> cases[] = {{{0, 1, 2}, {{-2, 3}, 3}},
                                                          {{0, 1}, {{-2, 3}, -2}},
                                                          {{0, 2}, {{3, 3}, 3}},
                                                          {{0, 1, 4}, {}},
                                                          {{0, 3}, {}},
                                                          {{5}, {}},
                                                          {{}, {}}};
  Tdataset part;
  for (const auto& [positions, labels] : cases) {
    dataset.create_subset(part, positions);
    // Reading the labels from a copy shows that copying a dataset passes them on.
    EXPECT_EQ(Tdataset(part).get_original_labels(), labels);
  }
}

TEST(Dataset, StoredLabelsSurviveRelabellingAndMustBeBinary) {
  Tdataset dataset = labelled({4, 7, 7});
  dataset.store_original_labels();
  dataset.change_labels(4, -1);
  EXPECT_EQ(dataset.get_original_labels(), Tlabel_triple({4, 7}, 7));

  EXPECT_TRUE(contains(error_of([] { labelled({1, 2, 3}).store_original_labels(); }), "more than two labels"));
  // The fraction is reported although there are also more than two labels.
  EXPECT_TRUE(contains(error_of([] { labelled({1, 2, 3, 0.5}).store_original_labels(); }), "not of classification"));
}

TEST(Dataset, NumbersTheSamplesOfAFileAndFindsTheirOrderAgain) {
  const Tscratch_folder folder;
  const std::string name = folder.write("three.csv", "5,0\n6,0\n7,0\n");
  Tdataset dataset;
  // Reads only the first two of the three lines, with one coordinate each. The label stands in the
  // first column.
  dataset.read_from_file(Tfile(name, "r").get(), CSV, 2, 1);
  EXPECT_EQ(dataset, labelled({5, 6}));

  dataset.read_from_file(name);
  Tdataset shuffled = dataset.subset({2, 0, 1});
  // Samples are numbered from 0 in the order of the file and keep their numbers in a subset, which
  // is what makes sorting them back possible.
  EXPECT_EQ(shuffled.get_sample_numbers(), (Tsubset_info{2, 0, 1}));
  EXPECT_EQ(error_of([&] { shuffled.check_whether_complete_and_ordered(); }),
            "Dataset of size 3 is either not complete or not ordered.");
  shuffled.sort_by_number();
  // This raises an error if the order is wrong, so returning at all is the check.
  shuffled.check_whether_complete_and_ordered();
  EXPECT_EQ(shuffled, labelled({5, 6, 7}));
}

TEST(Dataset, FilesAndArraysArePaddedToTheLargestDimension) {
  const Tdataset dense = dataset_of({{1}, {0, 0, 3}, {0, 2}}, {4, 5, 6});
  for (const Tdataset& dataset : {dense, sparse_copy_of(dense)}) {
    const Tscratch_folder folder;
    dataset.write_to_file(folder.path("padded.csv"));
    EXPECT_EQ(folder.read("padded.csv"), "4, 1, 0, 0\n5, 0, 0, 3\n6, 0, 2, 0\n");

    // The end is exclusive: samples 1 and 2 give two rows of three values, the second padded with
    // a 0.
    const auto array = dataset.convert_to_array(1, 3);
    EXPECT_EQ(Tpoint(array.get(), array.get() + 6), (Tpoint{0, 0, 3, 0, 2, 0}));
  }
  // An empty range gives a null pointer and is no error, unlike a reversed range or an end beyond
  // the three samples.
  EXPECT_EQ(dense.convert_to_array(2, 2), nullptr);
  EXPECT_NE(error_of([&] { dense.convert_to_array(3, 2); }), no_error);
  EXPECT_NE(error_of([&] { dense.convert_to_array(2, 4); }), no_error);
  EXPECT_TRUE(contains(error_of([&] { dense.write_to_file("data.txt"); }), "allowed types"));
}

}  // namespace nimbar::test
