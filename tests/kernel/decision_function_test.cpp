/*
 * Checks how solutions and decision functions are copied, moved, written, read back, evaluated and
 * added. function_of builds a function from pairs of sample number and coefficient, and terms_of
 * turns a solution back into such pairs, so results compare as plain lists. record_of and
 * record_from carry an object to its text and back. Doubles are mostly compared exactly, because a
 * record has to restore the value and not an approximation of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "kernel/records/svm_decision_function.h"
#include "kernel/records/svm_train_val_info.h"
#include "kernel/settings/kernel_control.h"
#include "support/datasets.h"
#include "support/records.h"

namespace nimbar::test {
namespace {

// Sample numbers with their coefficients.
using Tterms = std::vector<std::pair<unsigned, double>>;

// The lists are filled by position, so resize has to come first. The weights, the width and the
// labels keep their defaults.
Tsvm_decision_function function_of(const Tterms& terms, double offset = 0.0) {
  Tsvm_decision_function function;
  function.offset = offset;
  function.resize(terms.size());
  for (unsigned j = 0; j < terms.size(); j++) std::tie(function.sample_number[j], function.coefficient[j]) = terms[j];
  return function;
}

// Goes by size() and not by the lengths of the lists, which may be longer after a shrink. at()
// throws if a list is shorter than the size claims.
Tterms terms_of(const Tsvm_solution& solution) {
  Tterms terms;
  for (unsigned j = 0; j < solution.size(); j++)
    terms.emplace_back(solution.sample_number.at(j), solution.coefficient.at(j));
  return terms;
}

TEST(Solution, KeepsItsListsWhenItShrinksButPassesOnlyWhatCountsToACopy) {
  Tsvm_solution solution = function_of({{1, 0.5}, {2, 0.25}, {3, 0.125}}, 4.0);
  solution.reserve(1000);
  solution.resize(2);

  // The target starts with 100 terms, so the assignment also has to give up lists that are too
  // long.
  Tsvm_solution assigned = function_of(Tterms(100));
  assigned = solution;
  const Tsvm_solution constructed = solution;
  for (const Tsvm_solution* copy : {&std::as_const(assigned), &constructed}) {
    EXPECT_EQ(terms_of(*copy), (Tterms{{1, 0.5}, {2, 0.25}}));
    EXPECT_EQ(std::tuple(copy->offset, copy->capacity()), std::tuple(4.0, 1000u));
    // Three lists of two entries each make 6: the copy reports the capacity of 1000 but allocates
    // only what its two terms need.
    EXPECT_EQ(copy->index.capacity() + copy->sample_number.capacity() + copy->coefficient.capacity(), 6u);
  }

  // The third coefficient is still there after growing back from 2 to 3, because shrinking only
  // lowered the count.
  solution.resize(3);
  EXPECT_EQ(solution.coefficient[2], 0.125);
}

TEST(Solution, IsWrittenAlikeWithoutTheSampleNumbersOfASolver) {
  // With both sample numbers 0, the full record shows what a solution without them has to write,
  // and a copy of the lean one must write the same.
  const Tsvm_solution solution = function_of({{0, 0.5}, {0, 0.25}}, 4.0);
  const Tsvm_solution lean = solution.without_sample_numbers();
  EXPECT_EQ(record_of(Tsvm_solution(lean)), record_of(solution));
}

// Each of them a value that 15 decimals would change, or make 0.
constexpr double odd_values[] = {0.035355339059327376, 1.0 / 3.0, 2.0 / 3.0, 1e-9 / 3.0, 1e-20, 5e-324};

// A prediction is computed from all of them, so a restored solution predicts as it did. Only the values that 15
// decimals keep are written with them.
TEST(Solution, GivesAllTheirDigitsToTheValuesThatFifteenDecimalsWouldChange) {
  Tsvm_solution empty;
  empty.set_weights(1.0 / 3.0, 2.0 / 3.0);
  // The order is offset, clipp value, negative weight, positive weight and size. The line of terms
  // is present even when it is empty.
  EXPECT_EQ(record_of(empty), "0.000000000000000  0.000000000000000  0.3333333333333333  0.6666666666666666  0 \n\n");
  empty.clipp_value = 7.0 / 9.0;
  EXPECT_TRUE(record_of(empty).starts_with("0.000000000000000  0.7777777777777778  "));

  Tsvm_solution solution = function_of({{4, 0.25}, {9, -1e-20 / 3.0}, {2, 1.0 / 3.0}}, 0.5);
  solution.set_weights(1e-9 / 3.0, 2.0);
  EXPECT_EQ(record_of(solution),
            "0.500000000000000  0.000000000000000  3.3333333333333337e-10  2.000000000000000  3 \n"
            "4:0.250000000000000  9:-3.3333333333333333e-21  2:0.3333333333333333  \n");

  for (const double value : odd_values) {
    Tsvm_solution odd = function_of({{3, value}, {5, -value}}, -value);
    odd.set_prediction_modifiers(-value, value);
    odd.set_weights(value, value);
    // Reading back has to give the identical double, down to 5e-324, the smallest positive one,
    // and with either sign.
    const Tsvm_solution read = record_from<Tsvm_solution>(record_of(odd));
    EXPECT_EQ(terms_of(read), terms_of(odd)) << value;
    EXPECT_EQ(std::tuple(read.offset, read.clipp_value, read.neg_weight, read.pos_weight),
              std::tuple(-value, value, value, value));
  }
}

// Earlier versions wrote 15 decimals, 0 for magnitudes below 1e-14, and all the digits of the values below 1 of a
// solution whose values were all tiny. They read as the doubles that their digits name, and are written again alike.
TEST(Solution, ReadsTheRecordsOfEarlierVersionsAsTheirDigitsName) {
  const std::string plain =
      "-0.500000000000000  0.577350269189626  0.333333333333333  0.666666666666667  2 \n"
      "17:0.035355339059327  40:0.000000000000000  \n";
  const Tsvm_solution read = record_from<Tsvm_solution>(plain);
  // Gives the double nearest to the printed digits. For 0.333333333333333 that is not 1.0 / 3.0,
  // so the expected values cannot be written as fractions here.
  const auto digits = [](const char* text) { return std::strtod(text, nullptr); };
  EXPECT_EQ(terms_of(read), (Tterms{{17, digits("0.035355339059327")}, {40, 0.0}}));
  EXPECT_EQ(std::tuple(read.offset, read.clipp_value, read.neg_weight, read.pos_weight),
            std::tuple(-0.5, digits("0.577350269189626"), digits("0.333333333333333"), digits("0.666666666666667")));
  EXPECT_EQ(record_of(read), plain);

  const std::string tiny =
      "3.3333333333333337e-10  0.000000000000000  3.3333333333333337e-10  0.666666666666667  2 \n"
      "4:3.3333333333333333e-21  9:-6.666666666666667e-10  \n";
  const Tsvm_solution tiny_read = record_from<Tsvm_solution>(tiny);
  EXPECT_EQ(terms_of(tiny_read), (Tterms{{4, 1e-20 / 3.0}, {9, -2e-9 / 3.0}}));
  EXPECT_EQ(std::tuple(tiny_read.offset, tiny_read.neg_weight), std::tuple(1e-9 / 3.0, 1e-9 / 3.0));
  EXPECT_EQ(record_of(tiny_read), tiny);
}

TEST(Solution, HandsOverItsListsAndItsSizeWhenMoved) {
  Tsvm_decision_function source = function_of({{1, 0.5}}, 4.0);
  // An unchanged address after the move shows that the list itself was handed over and not copied.
  // The size is counted apart from the lists, so the source has to reset it to 0 as well.
  const double* const coefficients = source.coefficient.data();
  const Tsvm_decision_function target = std::move(source);
  EXPECT_EQ(std::tuple(target.coefficient.data(), target.size(), target.offset), std::tuple(coefficients, 1u, 4.0));
  EXPECT_EQ(source.size(), 0u);
}

TEST(DecisionFunction, NumbersTheSupportVectorsOfASolutionAndWritesThem) {
  Tsvm_solution solution;
  solution.resize(2);
  // Positions in the list of sample numbers passed to the constructor: 2 and 0 pick 17 and 40 out
  // of {40, 41, 17}.
  solution.index = {2, 0};
  solution.coefficient = {0.25, 1e-15};
  solution.set_prediction_modifiers(-0.5, 4.0);
  solution.set_weights(2.0, 3.0);
  Tsvm_train_val_info info;
  std::tie(info.gamma, info.val_error, info.neg_val_error, info.pos_val_error) = std::tuple(1.5, 0.1, 0.2, 0.3);
  const Tkernel_control control{.kernel_type = POISSON, .hierarchical_kernel_info_read_filename = "nodes"};

  Tsvm_decision_function function(&solution, control, info, {40, 41, 17});
  function.set_labels({{5.0, 7.0}, 6.0});
  const std::string entry =
      "1 1.500000000000000  \"nodes\" 0.100000000000000  0.200000000000000  0.300000000000000  "
      "5.000000000000000  7.000000000000000  6.000000000000000  "
      "-0.500000000000000  4.000000000000000  2.000000000000000  3.000000000000000  2 \n"
      "17:0.250000000000000  40:1e-15  \n";
  EXPECT_EQ(record_of(function), entry);
  EXPECT_EQ(record_of(record_from<Tsvm_decision_function>(entry)), entry);

  // Without a file the call returns and leaves the function as it was.
  function.read_from_file(nullptr);
  EXPECT_EQ(record_of(function), entry);
  // Position 2 has no entry in a list of two sample numbers, so the constructor has to fail.
  EXPECT_NE(error_of([&] { Tsvm_decision_function(&solution, control, info, {40, 41}); }), no_error);
}

// Besides its solution, a prediction is computed from the width, from the errors that weigh the folds of a vote, and
// from the labels that name its outcome.
TEST(DecisionFunction, KeepsEveryDigitOfItsWidthErrorsAndLabels) {
  Tsvm_decision_function function = function_of({{3, 1.0}});
  for (const double value : odd_values) {
    function.gamma = value;
    std::tie(function.error, function.neg_error, function.pos_error) = std::tuple(value, 2 * value, 3 * value);
    function.set_labels({{-value, value}, 2 * value});
    const Tsvm_decision_function read = record_from<Tsvm_decision_function>(record_of(function));
    EXPECT_EQ(std::tuple(read.gamma, read.error, read.neg_error, read.pos_error),
              std::tuple(value, value, 2 * value, 3 * value));
    EXPECT_EQ(read.labels, function.labels) << value;
  }
}

TEST(DecisionFunction, RefusesEntriesThatCannotBeEvaluated) {
  const std::string zero = "0.000000000000000 ", one = "1.000000000000000 ";
  // Builds an entry from the kernel type with its width, the name, eight zeros for the errors,
  // labels, offset and clipp value, and two ones for the weights. terms begins with the size.
  const auto is_refused = [&](const std::string& kernel, const std::string& terms, const std::string& name = "") {
    return is_corrupted(
        kernel + " \"" + name + "\" " + zero + zero + zero + zero + zero + zero + zero + zero + one + one + terms,
        [](FILE* fp) { Tsvm_decision_function().read_from_file(fp); });
  };
  const std::string term = "3:" + one;
  EXPECT_FALSE(is_refused("0 " + one, "1 \n" + term + "\n"));
  // Read as an unsigned number of 32 bits, this size would wrap to 4000000000.
  EXPECT_TRUE(is_refused("0 " + one, "-294967296 \n" + term + "\n"));
  EXPECT_TRUE(is_refused("0 " + one, "1 \n3:inf \n"));
  EXPECT_TRUE(is_refused("0 " + zero, "1 \n" + term + "\n"));
  EXPECT_TRUE(is_refused("4 " + one, "1 \n" + term + "\n"));
  // A hierarchical kernel without the file of its nodes.
  for (const char* type : {"2 ", "3 "}) {
    EXPECT_FALSE(is_refused(type + one, "1 \n" + term + "\n", "nodes"));
    EXPECT_TRUE(is_refused(type + one, "1 \n" + term + "\n"));
  }
  // Support vectors that the size does not count.
  EXPECT_TRUE(is_refused("0 " + one, "2 \n" + term + "\n4:" + one + "\n"));
  // The size is 1 but the line holds two terms.
  EXPECT_TRUE(is_refused("0 " + one, "1 \n" + term + "4:" + one + "\n"));
}

TEST(DecisionFunction, EvaluatesItsKernelExpansion) {
  const Tdataset training_set = dataset_of({{9, 9}, {1, 3}, {4, 5}});
  const Tsample x({1, 1}, 0.0);
  Tsvm_decision_function function = function_of({{1, 2.0}, {2, -1.0}}, 0.5);
  function.gamma = 4.0;

  // The squared distances from (1, 1) to samples 1 and 2 are 4 and 25, divided by the squared
  // width 16. The Poisson kernel below takes the plain distances 2 and 5 over the width 4.
  EXPECT_DOUBLE_EQ(function.evaluate(&x, training_set), 0.5 + 2.0 * std::exp(-4.0 / 16) - std::exp(-25.0 / 16));
  function.kernel_type = POISSON;
  EXPECT_DOUBLE_EQ(function.evaluate(&x, training_set), 0.5 + 2.0 * std::exp(-2.0 / 4) - std::exp(-5.0 / 4));
  EXPECT_TRUE(contains(error_of([&] { function.evaluate(&x, dataset_of({{0}, {0}})); }), "access sample 2"));

  Tsvm_decision_function narrow = function_of({{1, 2.0}, {2, -1.0}}, 0.5);
  // Dividing by the squared width would give 0 / 0 for the point itself. Its kernel value has to
  // be 1 and that of the other sample 0, so 0.5 + 2.0 remains.
  narrow.gamma = 1e-200;  // whose square is 0
  EXPECT_EQ(narrow.evaluate(&training_set[1], training_set), 2.5);

  // Two rows of four values, with the samples shifted by one column. In row 1, samples 1 and 2
  // find 3 and 1, so 0.5 + 2 * 3 - 1 = 5.5. Row 0 gives 0.5 - 7 = -6.5, which the clipp value 1
  // cuts to -1.
  const double kernel_rows[] = {0, 0, 0, 7, 0, 0, 3, 1};
  EXPECT_EQ(function.evaluate(kernel_rows, 1, 4, 1), 5.5);
  function.clipp_value = 1.0;
  EXPECT_EQ(function.evaluate(kernel_rows, 1, 4, 1), 1.0);
  EXPECT_EQ(function.evaluate(kernel_rows, 0, 4, 1), -1.0);

  // Removes the terms and the offset but keeps the width.
  function.set_to_zero();
  EXPECT_EQ(std::tuple(function.evaluate(&x, training_set), function.gamma), std::tuple(0.0, 4.0));
}

TEST(DecisionFunction, SumsLoseNoCoefficientAndNoOffset) {
  const Tsvm_decision_function first = function_of({{5, 1.0}, {2, 0.5}, {2, 0.25}}, 1.0);
  Tsvm_decision_function second = function_of({{4000000000, 0.125}, {5, -0.5}}, 2.0);
  second.error = 0.3;

  // Sample 2 occurs twice in one function and is merged to 0.75, and sample 5 cancels, as 1.0 - 2
  // * 0.5 = 0, and disappears. 4000000000 lies beyond the range of a signed int and must survive.
  // The factor 2 scales the coefficients and the offset, but not the error.
  const Tsvm_decision_function sum = first + 2.0 * second;
  EXPECT_EQ(terms_of(sum), (Tterms{{2, 0.75}, {4000000000, 0.25}}));
  EXPECT_EQ(std::tuple(sum.offset, sum.error, sum.index.size()), std::tuple(5.0, 0.3, 2u));

  const Tsvm_decision_function constant = function_of({}, -1.0);
  // A function without terms still contributes its offset, 2.0 - 1.0 = 1.0, in either order.
  for (const Tsvm_decision_function& shifted : {second + constant, constant + second})
    EXPECT_EQ(std::tuple(terms_of(shifted), shifted.offset, shifted.error), std::tuple(terms_of(second), 1.0, 0.3));
}

TEST(DecisionFunction, SumsNeedOneKernel) {
  Tsvm_decision_function first, second;
  second.gamma = 0.25;
  EXPECT_TRUE(contains(error_of([&] { first + second; }), "1.00000 and 0.25000"));
  // The widths still differ, but the message names the kernel types, so these are compared first.
  second.kernel_type = POISSON;
  EXPECT_EQ(error_of([&] { first + second; }), "Trying to add two decision functions with kernel types 0 and 1.");
}

}  // namespace
}  // namespace nimbar::test
