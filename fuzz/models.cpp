/*
 * Supplies the small data sets, hierarchy files and recipes from which the targets build seeds and
 * models. The samples are made once from fixed seeds and then shared by reference, so every run
 * sees the same ones. Recipes name a kind of labels, by which the matching samples are looked up,
 * and list keys in the order in which they are to be set.
 */
#include "models.h"

#include <array>

#include "kernel/settings/kernel_control.h"

namespace nimbar::fuzz {

namespace {

// The order must follow LABEL_KINDS, because the callers index the array with those values.
std::array<test::Tsamples, LABEL_KINDS_MAX> samples_of_each_kind(unsigned size, unsigned seed) {
  return {test::samples_of(test::two_halves, size, seed), test::samples_of(test::three_regions, size, seed),
          test::samples_of(test::noisy_wave, size, seed)};
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays valid. The
// argument is used as an index and must be below LABEL_KINDS_MAX.
const test::Tsamples& training_samples(unsigned labels) {
  static const auto samples = samples_of_each_kind(25, 3);
  return samples[labels];
}

// Four samples are few enough for the data target, which learns only from sets of up to twelve.
const test::Tsamples& test_samples(unsigned labels) {
  static const auto samples = samples_of_each_kind(4, 2);
  return samples[labels];
}

Tdataset dataset_of(const test::Tsamples& samples) {
  return {samples.coordinates.data(), samples.size(), 2, samples.labels.data()};
}

// The weights have to be drawn before they can be changed, and the file receives the changed ones.
void write_hierarchy(const std::string& filename, unsigned nodes) {
  Tkernel_control control{.hierarchical_kernel_info_write_filename = filename};
  control.init_random_hierarchical_weights(2, nodes, 0.75 * nodes, true, 1, 0);
  control.change_random_hierarchical_weights(0.5, 1, 0);
  control.write_hierarchical_kernel_info_to_file();
}

std::vector<Trecipe> recipes() {
  // A std::string lets the name be joined to the literals below. The recipes that use it need the
  // file of that name in the current folder, where the harness puts it.
  const std::string hierarchy = hierarchy_filename;
  std::vector<Trecipe> all = {
      {TWO_CLASSES, "MC", {{"SCALE", "1"}, {"GAMMA_STEPS", "2"}}},
      {THREE_CLASSES, "MC AvA_hinge", {}},
      {THREE_CLASSES, "MC OvA_ls", {{"RETRAIN_METHOD", "0"}}},
      {TWO_CLASSES, "NPL 1 0.3", {{"WEIGHT_STEPS", "2"}}},
      {TWO_CLASSES, "ROC", {{"WEIGHT_STEPS", "2"}, {"WEIGHT_NUMBER", "2"}}},
      {REAL_LABELS, "QT", {{"WEIGHTS", "0.2 0.7"}, {"WEIGHT_NUMBER", "1"}}},
      {REAL_LABELS, "EX", {{"WEIGHTS", "0.3"}, {"FOLDS_KIND", "BLOCKS"}}},
      {TWO_CLASSES, "BS 2 2 8", {}},
      {REAL_LABELS, "BS 1 2 20", {{"VORONOI", "4 16"}}},
      {TWO_CLASSES, "MC", {{"SVM_TYPE", "KERNEL_RULE"}, {"FOLDS_KIND", "ALTERNATING"}}},
      {TWO_CLASSES, "MC", {{"FOLDS_KIND", "5"}, {"FOLDS", "1 0.5 0.5"}, {"INIT", "1 4"}}},
      {TWO_CLASSES, "MC", {{"C_VALUES", "1 10"}, {"GAMMAS", "0.5"}, {"KERNEL", "0 2 1 2 1 3 3"}}},
      {REAL_LABELS, "LS", {{"ADAPTIVITY_CONTROL", "1"}, {"STORE_SOLUTIONS_INTERNALLY", "0"}}},
      {REAL_LABELS, "LS", {{"SVM_TYPE", "SVM_TEMPLATE"}}},
      {REAL_LABELS, "LS", {{"KERNEL", "POISSON"}, {"SCALE", "1"}}},
      {REAL_LABELS, "LS", {{"KERNEL", "2 " + hierarchy}}},
      {TWO_CLASSES, "MC", {{"KERNEL", "3 " + hierarchy}}},
  };
  // Each partition is tried with regression and with classification, which adds twelve recipes to
  // the list above.
  for (const char* partition : {"1 12", "2 2", "3 0.6 0", "4 14 1 0", "5 16 0.2 0 1", "6 12 1 0 1.5 1 4"}) {
    all.push_back({REAL_LABELS, "LS", {{"VORONOI", partition}}});
    all.push_back({TWO_CLASSES, "MC", {{"VORONOI", partition}}});
  }

  const test::Tkeys tiny_grid = {{"GAMMA_STEPS", "1"}, {"MIN_GAMMA", "2"}, {"LAMBDA_STEPS", "2"}, {"FOLDS", "2"}};
  // The common keys go in front so that a recipe's own keys are set later and prevail: the first
  // recipe sets GAMMA_STEPS to 1 and then to 2.
  for (Trecipe& recipe : all) recipe.keys.insert(recipe.keys.begin(), tiny_grid.begin(), tiny_grid.end());
  return all;
}

}  // namespace nimbar::fuzz
