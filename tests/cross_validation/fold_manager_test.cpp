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

Tnumbers fold_numbers(const Tfold_manager& folds) {
  Tfold_control control;
  Tnumbers numbers;
  read_text(record_of(folds), [&](FILE* fp) { Trecord_reader{fp}(control, numbers); });
  return numbers;
}

TEST(FoldManager, BlocksAndAlternatingFoldsFollowTheDataOrder) {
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
  Tnumbers expected(10, 3);
  for (unsigned i = 0; i < 5; i++) expected[order[i]] = i % 2 + 1;
  EXPECT_EQ(fold_numbers({{2, RANDOM, 0.5, -1.0, 7}, samples(10)}), expected);
}

TEST(FoldManager, ClassesAreDealtOneByOne) {
  const Tdataset data = line_with({1, -1, 1, 1, -1, 1, 1, -1, 1, 1});
  const Tnumbers negatives = {1, 4, 7};
  const Tnumbers positives = {0, 2, 3, 5, 6, 8, 9};
  const auto dealt = [&](unsigned negative_count, unsigned positive_count, unsigned positive_offset) {
    Tnumbers numbers(10, 4);
    for (unsigned i = 0; i < negative_count; i++) numbers[negatives[random_permutation(3, 7)[i]]] = i % 3 + 1;
    for (unsigned i = 0; i < positive_count; i++)
      numbers[positives[random_permutation(7, 7, positive_offset)[i]]] = i % 3 + 1;
    return numbers;
  };
  EXPECT_EQ(fold_numbers({{3, STRATIFIED, 1.0, -1.0, 7}, data}), dealt(3, 7, 0));
  EXPECT_EQ(fold_numbers({{3, STRATIFIED, 0.5, -1.0, 7}, data}), dealt(1, 3, 0));
  EXPECT_EQ(fold_numbers({{3, RANDOM_SUBSET, 1.0, 0.25, 7}, data}), dealt(2, 7, 1));
}

TEST(FoldManager, ASubsetOfOneClassDoesWithoutTheOther) {
  EXPECT_EQ(Tfold_manager({2, RANDOM_SUBSET, 0.5, 0.5}, samples(8)).fold_size(3), 6);
}

TEST(FoldManager, RefusesFoldsThatCannotBeMade) {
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
  EXPECT_EQ(record_of(Tfold_manager({2, ALTERNATING, -1.0}, samples(3))), record);

  Tfold_manager folds;
  read_text(record, [&](FILE* fp) { folds.read_from_file(fp, samples(3)); });
  Tdataset training, validation;
  folds.build_train_and_val_set(2, training, validation);
  EXPECT_EQ(positions_in(training), Tnumbers({0, 2}));
  EXPECT_EQ(error_of([&] { read_text(record, [&](FILE* fp) { folds.read_from_file(fp, samples(4)); }); }),
            "Size 3 of loaded fold information does not match dataset size 4.");
}

TEST(FoldManager, RefusesRecordsOutsideTheirRanges) {
  const auto record = [](const std::string& folds_and_kind, const std::string& fraction, const std::string& count,
                         const std::string& affiliation) {
    return folds_and_kind + " " + fraction + "  -1.000000000000000  -1 \n" + count + " \n" + affiliation + " \n";
  };
  const std::string one = "1.000000000000000";
  const auto is_refused = [](const std::string& text) {
    return is_corrupted(text, [](FILE* fp) { Tfold_manager().read_from_file(fp, samples(2)); });
  };
  EXPECT_FALSE(is_refused(record("2 2", one, "2", "1 2")));
  for (const std::string& text :
       {record("2 2", one, "2", "1 4"), record("2 2", one, "2", "0 1"), record("2 6", one, "2", "1 2"),
        record("0 2", one, "2", "1 1"), record("2 2", "7.000000000000000", "2", "1 2"),
        record("2 2", "nan", "2", "1 2"), record("2 2", one, "-294967296", "1 2")})
    EXPECT_TRUE(is_refused(text)) << text;
}

}  // namespace
}  // namespace nimbar::test
