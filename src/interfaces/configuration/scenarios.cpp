/*
 * Gives each learning scenario its list of settings. scenario_settings picks a function from a
 * table by the scenario number, and that function joins fixed settings with those it derives from
 * the parameter text. The parameter chooses a variant, a clipping value, a class with its
 * constraint or a solver with its resamples, depending on the scenario. Order counts, as a key may
 * occur twice in a list.
 */
#include "interfaces/configuration/scenarios.h"

#include <algorithm>
#include <map>

#include "cross_validation/fold_control.h"
#include "cross_validation/working_set_control.h"
#include "foundation/lasting.h"
#include "kernel/settings/solver_control.h"
#include "prediction/vote_control.h"

namespace nimbar {

namespace {

// Keeps the order of both lists and removes no duplicates, so a key in the second list is set
// again after the first.
Tsettings operator+(Tsettings first, const Tsettings& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The first argument of the test option -v: folds are weighted by their validation errors.
constexpr const char* vote_weight_prefix = "1";

// For VOTE_REGRESSION, whose code is 1, the value is "1 1".
Tsetting weighted_vote(VOTE_SCENARIOS vote) { return {"VOTE_TYPE", formatted("%s %u", vote_weight_prefix, vote)}; }

Tsettings regression_clipping(const std::string& parameter) {
  const Tsetting at_largest_label = {"CLIPPING", -1.0};
  if (parameter.empty()) return {at_largest_label};
  // The parameter follows the fixed value instead of replacing it: "0.5" sets CLIPPING to
  // -1.000000 and then to 0.5.
  return {at_largest_label, {"CLIPPING", parameter}};
}

struct Tmulti_class_variant {
  std::vector<std::string> names;
  std::string prefix;  // names the variant whatever follows it
  WORKING_SET_SELECTION_TYPES tasks;
  SOLVER_TYPES solver;
  VOTE_SCENARIOS vote;
  LOSS_TYPES loss;
};

Tsettings multi_class_variant(const std::string& parameter) {
  static const auto& variants = lasting(new std::vector<Tmulti_class_variant>{
      {{"", "0", "AvA"}, "AvA_h", MULTI_CLASS_ALL_VS_ALL, SVM_HINGE_2D, VOTE_CLASSIFICATION, CLASSIFICATION_LOSS},
      {{"1", "OvA"}, "OvA_l", MULTI_CLASS_ONE_VS_ALL, SVM_LS_2D, VOTE_REGRESSION, LEAST_SQUARES_LOSS},
      {{"2"}, "OvA_h", MULTI_CLASS_ONE_VS_ALL, SVM_HINGE_2D, VOTE_REGRESSION, CLASSIFICATION_LOSS},
      {{"3"}, "AvA_l", MULTI_CLASS_ALL_VS_ALL, SVM_LS_2D, VOTE_REGRESSION, LEAST_SQUARES_LOSS},
  });
  // The empty name makes the first variant the default. "AvA_ls" equals no name and does not begin
  // with "AvA_h", so it reaches the last variant through "AvA_l".
  for (const auto& [names, prefix, tasks, solver, vote, loss] : variants)
    if (std::count(names.begin(), names.end(), parameter) > 0 || parameter.starts_with(prefix))
      return {{"WS_TYPE", tasks}, {"SVM_TYPE", solver}, {"VOTE_SCENARIO", vote}, {"LOSS_TYPE", loss}};
  // An unknown parameter sets no variant, but multi_class still adds the fold kind and the
  // clipping.
  return {};
}

Tsettings multi_class(const std::string& parameter) {
  return multi_class_variant(parameter) + Tsettings{{"FOLDS_KIND", STRATIFIED}, {"CLIPPING", 1.0}};
}

Tsettings least_squares(const std::string& parameter) {
  return regression_clipping(parameter) + Tsettings{{"FOLDS_KIND", RANDOM},
                                                    {"SVM_TYPE", SVM_LS_2D},
                                                    {"VOTE_SCENARIO", VOTE_REGRESSION},
                                                    {"LOSS_TYPE", LEAST_SQUARES_LOSS}};
}

Tsettings neyman_pearson(const std::string& parameter) {
  // An empty parameter gives class "1" and constraint "0.05", "-1" gives class "-1" with the same
  // constraint, and "1 0.1" sets both. The texts are stored as they are, and NPL_SWAP is 1 just
  // when the class reads exactly "1".
  const auto [npl_class, constraint] = split_at_first_blank(parameter.empty() ? "1" : parameter, "0.05");
  return {{"VORONOI", NO_PARTITION},
          {"ADAPTIVE_SEARCH", 0},
          {"NPL_CLASS", npl_class},
          {"NPL_CONSTRAINT", constraint},
          {"FOLDS_KIND", STRATIFIED},
          {"SVM_TYPE", SVM_HINGE_2D},
          {"LOSS_TYPE", CLASSIFICATION_LOSS},
          {"VOTE_SCENARIO", VOTE_NPL},
          {"CLIPPING", 1},
          {"WEIGHT_STEPS", 10},
          {"MIN_WEIGHT", 0.001},
          {"MAX_WEIGHT", 0.5},
          {"GEO_WEIGHTS", 1},
          {"NPL_SWAP", npl_class == "1" ? 1 : 0}};
}

// The parameter has no name because it is not used; it is there to fit the signature that the
// scenario table asks for.
Tsettings roc_curve(const std::string&) {
  return {{"FOLDS_KIND", STRATIFIED},
          {"SVM_TYPE", SVM_HINGE_2D},
          {"CLIPPING", 1.0},
          {"VOTE_SCENARIO", VOTE_CLASSIFICATION},
          {"LOSS_TYPE", CLASSIFICATION_LOSS},
          {"DISPLAY_ROC_STYLE", 1},
          {"WEIGHT_STEPS", 9},
          {"MAX_WEIGHT", 0.9},
          {"MIN_WEIGHT", 0.1},
          {"GEO_WEIGHTS", 0}};
}

// The levels travel as the weights of the grid.
Tsettings regression_at_levels(SOLVER_TYPES solver, LOSS_TYPES loss) {
  // WEIGHT_STEPS equals the number of levels in WEIGHTS, so change the two together.
  return {{"FOLDS_KIND", RANDOM}, {"SVM_TYPE", solver}, weighted_vote(VOTE_REGRESSION),
          {"LOSS_TYPE", loss},    {"WEIGHT_STEPS", 5},  {"WEIGHTS", "0.05 0.1 0.5 0.9 0.95"}};
}

Tsettings quantiles(const std::string& parameter) {
  return regression_clipping(parameter) + regression_at_levels(SVM_QUANTILE, PINBALL_LOSS);
}

Tsettings expectiles(const std::string& parameter) {
  return regression_clipping(parameter) + regression_at_levels(SVM_EXPECTILE_2D, WEIGHTED_LEAST_SQUARES_LOSS);
}

Tsettings bootstrap_of_solver(const std::string& solver) {
  const Tsetting majority = weighted_vote(VOTE_CLASSIFICATION);
  const Tsetting average = weighted_vote(VOTE_REGRESSION);
  const std::map<int, Tsettings> by_solver = {
      {KERNEL_RULE, {majority, {"LOSS_TYPE", CLASSIFICATION_LOSS}, {"FOLDS_KIND", STRATIFIED}}},
      {SVM_LS_2D, {average, {"LOSS_TYPE", LEAST_SQUARES_LOSS}, {"FOLDS_KIND", RANDOM}}},
      {SVM_HINGE_2D, {majority, {"LOSS_TYPE", CLASSIFICATION_LOSS}, {"CLIPPING", 1}, {"FOLDS_KIND", STRATIFIED}}},
      {SVM_QUANTILE, {average, {"LOSS_TYPE", PINBALL_LOSS}, {"FOLDS_KIND", RANDOM}}},
      {SVM_EXPECTILE_2D, {average, {"LOSS_TYPE", WEIGHTED_LEAST_SQUARES_LOSS}, {"FOLDS_KIND", RANDOM}}},
  };
  // The solver may be a code or a name: "svm_ls" is the beginning of one name only and becomes
  // "1". A text that yields no number becomes -1, which has no row, and then no vote, loss or
  // folds are set.
  const auto row = by_solver.find(leading_integer(parseEnum(solver, "SVM_TYPE")).value_or(-1));
  return row == by_solver.end() ? Tsettings() : row->second;
}

Tsettings bootstrap(const std::string& parameter) {
  // An empty parameter stands for the hinge solver with "5 500". "1" keeps those resamples, while
  // "1 10 300" gives solver "1" with "10 300".
  const auto [solver, resamples] =
      split_at_first_blank(parameter.empty() ? to_string(SVM_HINGE_2D) : parameter, "5 500");
  // SVM_TYPE gets the solver as the host spelled it; the code is looked up only to choose the row.
  return Tsettings{{"SVM_TYPE", solver}, {"BOOT_STRAP", resamples}} + bootstrap_of_solver(solver);
}

// The position is the scenario number, so the order must be that of SCENARIO_NAMES_ARR. The
// assertion below compares the lengths and would not notice two swapped entries.
constexpr Tsettings (*scenarios[])(const std::string&) = {multi_class, least_squares, neyman_pearson, roc_curve,
                                                          quantiles,   expectiles,    bootstrap};
static_assert(std::size(scenarios) == std::size(SCENARIO_NAMES_ARR));

}  // namespace

Tsettings scenario_settings(int scenario, const std::string& parameter) {
  // std::ssize is signed, so the comparison with the int stays a signed one.
  return scenario >= 0 && scenario < std::ssize(scenarios) ? scenarios[scenario](parameter) : Tsettings();
}

}  // namespace nimbar
