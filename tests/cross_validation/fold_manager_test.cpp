/*
 * Checks which fold each sample is assigned to, and how the assignment is split into training and
 * validation sets, written and read back. Fold numbers count from 1, and the number after the last
 * fold marks samples that are left out. The expected numbers are written out by hand or rebuilt
 * from the same seeded permutation. The samples lie on a line with their position as coordinate,
 * so a set can be recognised by its coordinates after a split.
 */
#include "cross_validation/fold_manager.h"

#include <gtest/gtest.h>

#include "foundation/random.h"
#include "support/datasets.h"
#include "support/records.h"

namespace nimbar::test {
namespace {

using Tnumbers = std::vector<unsigned>;

Tdataset samples(unsigned size) { return line_with(std::vector<double>(size, 1.0)); }

Tnumbers positions_in(const Tdataset& data) {
  Tnumbers positions;
  for (unsigned i = 0; i < data.size(); i++) positions.push_back(static_cast<unsigned>(data[i].coord(0)));
  return positions;
}

// Takes the numbers from the written record, where the settings come first and have to be read
// past.
Tnumbers fold_numbers(const Tfold_manager& folds) {
  Tfold_control control;
  Tnumbers numbers;
  read_text(record_of(folds), [&](FILE* fp) { Trecord_reader{fp}(control, numbers); });
  return numbers;
}

TEST(FoldManager, BlocksAndAlternatingFoldsFollowTheDataOrder) {
  // With all samples in folds, a fold validates and the rest trains: 12 samples in 5 folds give at
  // most 3 for validation and 12 - 2 = 10 for training. A fraction below 1 turns this round: the
  // second row trains on a fold of up to 3 and validates on the 5 samples left out. A fraction of
  // -1 counts as 1.
  const struct {
    Tfold_control control;
    Tnumbers expected;
    unsigned max_train_size, max_val_size;
  } cases[] = {
      {{4, BLOCKS}, {1, 1, 1, 2, 2, 2, 3, 3, 3}, 9, 3},
      {{2, BLOCKS, 0.5}, {1, 1, 1, 2, 3, 3, 3, 3, 3}, 3, 5},
      {{5, ALTERNATING, -1.0}, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}, 10, 3},
      {{1, ALTERNATING}, {1, 1, 1}, 3, 0},
      {{4000000000, ALTERNATING}, {1, 2}, 2, 1},
      {{3, BLOCKS}, {}, 0, 0},
  };
  for (const auto& [control, expected, max_train_size, max_val_size] : cases) {
    const Tfold_manager folds(control, samples(expected.size()));
    EXPECT_EQ(fold_numbers(folds), expected);
    EXPECT_EQ(folds.max_train_size(), max_train_size);
    EXPECT_EQ(folds.max_val_size(), max_val_size);
  }
}

TEST(FoldManager, RandomFoldsDealTheSeedsPermutation) {
  const Tnumbers order = random_permutation(10, 7);
  // Only half of the ten samples are dealt, to folds 1 and 2 in turn along the permutation; the
  // others keep the 3 of those left out.
  Tnumbers expected(10, 3);
  for (unsigned i = 0; i < 5; i++) expected[order[i]] = i % 2 + 1;
  EXPECT_EQ(fold_numbers({{2, RANDOM, 0.5, -1.0, 7}, samples(10)}), expected);
}

TEST(FoldManager, ClassesAreDealtOneByOne) {
  const Tdataset data = line_with({1, -1, 1, 1, -1, 1, 1, -1, 1, 1});
  const Tnumbers negatives = {1, 4, 7};
  const Tnumbers positives = {0, 2, 3, 5, 6, 8, 9};
  // Each class is dealt along a permutation of its own, starting again at fold 1, and 4 marks the
  // samples left out.
  const auto dealt = [&](unsigned negative_count, unsigned positive_count, unsigned positive_offset) {
    Tnumbers numbers(10, 4);
    for (unsigned i = 0; i < negative_count; i++) numbers[negatives[random_permutation(3, 7)[i]]] = i % 3 + 1;
    for (unsigned i = 0; i < positive_count; i++)
      numbers[positives[random_permutation(7, 7, positive_offset)[i]]] = i % 3 + 1;
    return numbers;
  };
  EXPECT_EQ(fold_numbers({{3, STRATIFIED, 1.0, -1.0, 7}, data}), dealt(3, 7, 0));
  // Half of 3 negatives and half of 7 positives are rounded down to 1 and 3.
  EXPECT_EQ(fold_numbers({{3, STRATIFIED, 0.5, -1.0, 7}, data}), dealt(1, 3, 0));
  // A quarter of the 10 samples is to be negative, so 2.5 and 7.5 are rounded down to 2 and 7. The
  // positives use another permutation of the same seed here.
  EXPECT_EQ(fold_numbers({{3, RANDOM_SUBSET, 1.0, 0.25, 7}, data}), dealt(2, 7, 1));
}

TEST(FoldManager, ASubsetOfOneClassDoesWithoutTheOther) {
  // Half of the 8 samples are to be positive and half of these 4 are dealt, so 2 enter the folds
  // and 6 stay out.
  EXPECT_EQ(Tfold_manager({2, RANDOM_SUBSET, 0.5, 0.5}, samples(8)).fold_size(3), 6);
}

TEST(FoldManager, RefusesFoldsThatCannotBeMade) {
  // The last two rows ask for more of a class than there is: half of 4 samples makes 2 negatives
  // where there is 1, and three quarters make 3 positives where there are 2.
  const struct {
    Tfold_control control;
    std::vector<double> labels;
    std::string message;
  } cases[] = {
      {{5, FROM_FILE}, {1}, "Error assigning folds for fold type 0"},
      {{0, RANDOM}, {1}, "Cannot create 0 folds"},
      {{2, RANDOM, 1.5}, {1, 1}, "from a fraction 1.5"},
      {{2, STRATIFIED}, {1, 0.5}, "Stratified folds can only be created for classification data."},
      {{2, RANDOM_SUBSET, 1.0, 0.5}, {-1, 0, 1}, "more than 2 labels"},
      {{2, RANDOM_SUBSET, 1.0, 0.5}, {-1, 0.5}, "not of binary classication type"},
      {{2, RANDOM_SUBSET, 1.0, 0.5}, {1, 2}, "does not have labels +-1"},
      {{2, RANDOM_SUBSET}, {-1, 1}, "fraction -1 of negative samples"},
      {{2, RANDOM_SUBSET, 1.0, 0.5}, {-1, 1, 1, 1}, "2 samples with negative label needed"},
      {{2, RANDOM_SUBSET, 1.0, 0.25}, {-1, -1, 1, 1}, "3 samples with positive label needed"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(contains(error_of([&] { Tfold_manager(c.control, line_with(c.labels)); }), c.message));
  EXPECT_EQ(error_of([] { Tfold_manager().trivialize(); }), "Trying to trivialize an empty Tfold_manager.");
}

TEST(FoldManager, SplitsTheSamplesOfAFold) {
  Tfold_manager trivial({3, RANDOM, 0.5}, samples(6));
  // From here on the fraction and the folds no longer count: every sample trains and none
  // validates.
  trivial.trivialize();
  const struct {
    Tfold_manager folds;
    unsigned fold;
    Tnumbers training, validation;
  } cases[] = {
      {{{3, ALTERNATING}, samples(6)}, 2, {0, 2, 3, 5}, {1, 4}},
      {{{2, ALTERNATING, 0.5}, samples(6)}, 1, {0, 2}, {3, 4, 5}},
      {{{4, BLOCKS}, samples(6)}, 4, {0, 1, 2, 3, 4, 5}, {}},
      {trivial, 1, {0, 1, 2, 3, 4, 5}, {}},
  };
  // It starts with samples in it and is used again for each row, so anything left from an earlier
  // set would show.
  Tdataset training = samples(2);
  Tdataset validation;
  for (const auto& c : cases) {
    c.folds.build_train_and_val_set(c.fold, training, validation);
    EXPECT_EQ(positions_in(training), c.training);
    EXPECT_EQ(positions_in(validation), c.validation);
    EXPECT_EQ(c.folds.get_train_set_info(c.fold), c.training);
    EXPECT_FALSE(training.owns_samples());
  }
}

TEST(FoldManager, ReadsItsRecordBack) {
  const std::string record = "2 2 1.000000000000000  -1.000000000000000  -1 \n3 \n1 2 1 \n";
  // The fraction -1 is written as 1, the value it stands for.
  EXPECT_EQ(record_of(Tfold_manager({2, ALTERNATING, -1.0}, samples(3))), record);

  Tfold_manager folds;
  read_text(record, [&](FILE* fp) { folds.read_from_file(fp, samples(3)); });
  Tdataset training, validation;
  folds.build_train_and_val_set(2, training, validation);
  EXPECT_EQ(positions_in(training), Tnumbers({0, 2}));
  EXPECT_EQ(error_of([&] { read_text(record, [&](FILE* fp) { folds.read_from_file(fp, samples(4)); }); }),
            "Size 3 of loaded fold information does not match dataset size 4.");
}

// Blocks may leave the last fold empty, and a subset of the classes may leave samples out of the folds whatever the
// fraction is.
TEST(FoldManager, ReadsTheRecordOfEveryKindOfFolds) {
  const Tdataset data = line_with({1, -1, 1, -1, 1, -1, 1, -1, 1});
  for (const unsigned kind : {BLOCKS, ALTERNATING, RANDOM, STRATIFIED, RANDOM_SUBSET})
    for (const double fraction : {1.0, 0.6}) {
      const Tfold_manager made({4, kind, fraction, 0.4, 3}, data);
      Tfold_manager read;
      read_text(record_of(made), [&](FILE* fp) { read.read_from_file(fp, data); });
      EXPECT_EQ(fold_numbers(read), fold_numbers(made)) << kind << ' ' << fraction;
    }
  // Nine samples fill three blocks of 3, which leaves nothing for the fourth fold.
  EXPECT_EQ(Tfold_manager({4, BLOCKS}, data).fold_size(4), 0U);
  EXPECT_EQ(Tfold_manager({4, RANDOM_SUBSET, 1.0, 0.4}, data).fold_size(5), 1U);  // 3 of 4 and 5 of 5 are drawn
}

// Only fold settings that leave samples out of the folds number a sample after the last fold: a fraction below 1, or a
// subset of the classes, which here has but one class to draw from.
TEST(FoldManager, RefusesRecordsOutsideTheirRanges) {
  const auto record = [](const std::string& settings, const std::string& count, const std::string& affiliation) {
    return settings + " \n" + count + " \n" + affiliation + " \n";
  };
  const std::string alternating = "2 2 1.000000000000000  -1.000000000000000  -1";
  const std::string half = "2 2 0.500000000000000  -1.000000000000000  -1";
  const std::string subset = "2 5 1.000000000000000  0.500000000000000  -1";
  const auto is_refused = [](const std::string& text) {
    return is_corrupted(text, [](FILE* fp) { Tfold_manager().read_from_file(fp, samples(2)); });
  };
  for (const std::string& text : {record(alternating, "2", "1 2"), record(half, "2", "1 3"),
                                  record_of(Tfold_manager({2, RANDOM_SUBSET, 1.0, 0.5}, samples(2)))})
    EXPECT_FALSE(is_refused(text)) << text;
  // Fold numbers start at 1, and even where samples may be left out, 3 is the largest number for
  // two folds. The count -294967296 would turn into 4000000000 if it were taken as an unsigned
  // 32-bit number.
  for (const std::string& text :
       {record(alternating, "2", "1 3"), record(alternating, "2", "1 4"), record(half, "2", "1 4"),
        record(subset, "2", "1 4"), record(alternating, "2", "0 1"),
        record("2 6 1.000000000000000  -1.000000000000000  -1", "2", "1 2"),
        record("0 2 1.000000000000000  -1.000000000000000  -1", "2", "1 1"),
        record("2 2 7.000000000000000  -1.000000000000000  -1", "2", "1 2"),
        record("2 2 nan  -1.000000000000000  -1", "2", "1 2"), record(alternating, "-294967296", "1 2")})
    EXPECT_TRUE(is_refused(text)) << text;
}

}  // namespace
}  // namespace nimbar::test
