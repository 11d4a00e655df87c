// Each scenario, configured by its name and with its default grid, does what it is for.

#include <gtest/gtest.h>

#include "library/host.h"

namespace nimbar::test {
namespace {

// Entry k belongs to column k of the quantile and expectile predictions, and the expectile test
// also relies on the ascending order.
constexpr double levels[] = {0.05, 0.1, 0.5, 0.9, 0.95};

// The classes overlap, so that detections are bought with false alarms.
double blurred_halves(double x, double, double noise) { return x + 0.15 * noise > 0.5 ? 1 : -1; }

// Trains once, then selects for each weight from 1 to WEIGHT_STEPS, so that the single test at the
// end covers all of them. The first value that a selection returns must echo the weight just set,
// which shows that the setting took effect.
Tmodel::Ttest_result test_of_each_weight(const Tmodel& model, const Tsamples& test_set) {
  model.train();
  for (int weight = 1; weight <= std::stoi(model.get("WEIGHT_STEPS")); weight++) {
    model.set("WEIGHT_NUMBER", std::to_string(weight));
    EXPECT_EQ(model.select()[0][0], weight);
  }
  return model.test(test_set);
}

TEST(Scenarios, EveryMultiClassVariantFindsTheClasses) {
  const Tsamples test_set = samples_of(three_regions, 1000, 2);
  for (const std::string variant : {"AvA_hinge", "OvA_ls", "OvA_hinge", "AvA_ls"}) {
    const Tmodel model(samples_of(three_regions, 450), "MC " + variant, {});
    model.learn();
    const auto [predictions, errors] = model.test(test_set);

    double wrong = 0;
    for (unsigned i = 0; i < test_set.size(); i++) wrong += predictions[i][0] != test_set.labels[i];
    // Column 0 is the combined prediction. Three classes give three tasks either way, 3 pairs for
    // AvA and 3 single classes for OvA, so one width fits all variants.
    EXPECT_EQ(predictions[0].size(), 1 + 3) << variant;
    EXPECT_LT(wrong / test_set.size(), 0.05) << variant;
    EXPECT_NEAR(errors[0][0], wrong / test_set.size(), 1e-12) << variant;
  }
}

TEST(Scenarios, LeastSquaresComesCloseToTheVarianceOfTheNoise) {
  const Tmodel model(samples_of(noisy_wave, 300), "LS", {});
  model.learn();
  // The noise cannot be predicted, so its variance is the floor of the expected squared error. The
  // tolerance accepts 0.008 to 0.012.
  EXPECT_NEAR(model.test(samples_of(noisy_wave, 2000, 2)).errors[0][0], 0.01, 0.002);
}

TEST(Scenarios, BootstrapCombinesItsResamples) {
  const Tmodel classifier(samples_of(two_halves, 300), "BS 2 3 150", {});
  classifier.learn();
  const Trows errors = classifier.test(samples_of(two_halves, 1000, 2)).errors;
  // Row 0 belongs to the combination, and the 3 in the scenario adds a row for each resample.
  EXPECT_EQ(errors.size(), 1 + 3);
  EXPECT_LT(errors[0][0], 0.04);

  const Tmodel regressor(samples_of(noisy_wave, 300), "BS 1 3 150", {});
  regressor.learn();
  EXPECT_LT(regressor.test(samples_of(noisy_wave, 1000, 2)).errors[0][0], 0.015);
}

TEST(Scenarios, NeymanPearsonKeepsFalseAlarmsNearTheConstraint) {
  for (const auto& [npl_class, constraint] : {std::pair(1, 0.05), std::pair(-1, 0.05), std::pair(-1, 0.3)}) {
    const std::string scenario = "NPL " + std::to_string(npl_class) + " " + std::to_string(constraint);
    const Tmodel model(samples_of(blurred_halves, 400), scenario, {{"GAMMA_STEPS", "4"}, {"LAMBDA_STEPS", "4"}});
    model.learn();
    const std::vector<double> errors = model.test(samples_of(blurred_halves, 4000, 2)).errors[0];
    // The constrained class decides which column is which: for class 1 false alarms are in column
    // 1 and misses in column 2, for class -1 the other way round.
    const double false_alarms = errors[npl_class == 1 ? 1 : 2];
    const double misses = errors[npl_class == 1 ? 2 : 1];
    EXPECT_LT(false_alarms, constraint + 0.04) << scenario;
    // The classes overlap, so a tight constraint costs detections: 0.05 allows misses up to 0.4,
    // while 0.3 must bring them below 0.15.
    EXPECT_LT(misses, constraint < 0.1 ? 0.4 : 0.15) << scenario;
  }
}

TEST(Scenarios, RocCurveDetectsMoreAsTheWeightGrows) {
  const Tmodel model(samples_of(blurred_halves, 400), "ROC", {{"GAMMA_STEPS", "4"}, {"LAMBDA_STEPS", "4"}});
  const Trows errors = test_of_each_weight(model, samples_of(blurred_halves, 4000, 2)).errors;

  ASSERT_EQ(errors.size(), 9);
  // Compares weights two apart, such as rows 2 and 0 or 8 and 6, so a small reversal between
  // direct neighbours does no harm.
  for (unsigned weight = 2; weight < 9; weight++) {
    EXPECT_LT(errors[weight][1], errors[weight - 2][1]) << "misses of weight " << weight;
    EXPECT_GT(errors[weight][2], errors[weight - 2][2]) << "false alarms of weight " << weight;
  }
}

TEST(Scenarios, QuantilesCoverTheirLevels) {
  const Tmodel model(samples_of(noisy_wave, 400), "QT", {{"GAMMA_STEPS", "5"}, {"LAMBDA_STEPS", "4"}});
  const Tsamples test_set = samples_of(noisy_wave, 4000, 2);
  const Trows curves = test_of_each_weight(model, test_set).predictions;

  ASSERT_EQ(curves[0].size(), std::size(levels));
  for (unsigned level = 0; level < std::size(levels); level++) {
    double covered = 0;
    // The curve of a level should have that share of the labels on or below it. For 0.9 the check
    // accepts a share of 0.855 to 0.945.
    for (unsigned i = 0; i < test_set.size(); i++) covered += test_set.labels[i] <= curves[i][level];
    EXPECT_NEAR(covered / test_set.size(), levels[level], 0.045);
  }
}

TEST(Scenarios, ExpectilesLieInTheOrderOfTheirLevels) {
  const Tmodel model(samples_of(noisy_wave, 300), "EX", {{"GAMMA_STEPS", "5"}, {"LAMBDA_STEPS", "4"}});
  const Trows curves = test_of_each_weight(model, samples_of(noisy_wave, 1000, 2)).predictions;

  ASSERT_EQ(curves[0].size(), std::size(levels));
  for (unsigned level = 1; level < std::size(levels); level++) {
    double ordered = 0;
    // Curves may cross at some points, so each neighbouring pair needs the strict order at more
    // than 900 of the 1000 points only.
    for (const std::vector<double>& point : curves) ordered += point[level - 1] < point[level];
    EXPECT_GT(ordered / curves.size(), 0.9) << "level " << levels[level];
  }
}

}  // namespace
}  // namespace nimbar::test
