/*
 * Looks a key up in a table of functions and lets the one it finds turn the value into a list of
 * further settings. Scenarios are passed on to scenario_settings, grid choices to grid_settings.
 * Values that no branch knows are not refused: they fall back on a default group or on a value
 * that switches the feature off.
 */
#include "interfaces/configuration/expansions.h"

#include <algorithm>
#include <map>

#include "foundation/lasting.h"
#include "interfaces/configuration/scenarios.h"

namespace nimbar {

namespace {

// Tsetting writes doubles with "%f", so six decimals are kept: 0.00001 is stored as 0.000010, but
// a bound of 0.0000001 would become zero.
Tsettings geometric_grid(double min_lambda, double min_gamma, double max_gamma, int steps) {
  return {{"MIN_LAMBDA", min_lambda}, {"MAX_LAMBDA", 0.01},    {"MIN_GAMMA", min_gamma},
          {"MAX_GAMMA", max_gamma},   {"LAMBDA_STEPS", steps}, {"GAMMA_STEPS", steps}};
}

Tsettings expand_scenario(const std::string& value) {
  init_all_names();
  // "NPL 1 0.1" splits into "NPL" and "1 0.1". The name stands at position 2, which is the
  // scenario number.
  const auto [head, parameter] = split_at_first_blank(value);
  const auto name = std::find(SCENARIO_NAMES.begin(), SCENARIO_NAMES.end(), head);
  if (name != SCENARIO_NAMES.end()) return scenario_settings(name - SCENARIO_NAMES.begin(), parameter);
  // Names are compared in their exact letter case. "mc" is therefore no name, has no leading
  // integer either, and ends up as scenario 0.
  return scenario_settings(leading_integer(head).value_or(0), parameter);
}

Tsettings expand_display(const std::string& value) { return {{"DISPLAY", value}}; }

Tsettings expand_threads(const std::string& value) { return {{"THREADS", value}}; }

Tsettings expand_grid(const std::string& value) { return grid_settings(leading_integer(value).value_or(0)); }

Tsettings expand_adaptivity(const std::string& value) {
  // The whole text is compared, so "2 " or "02" switches the search off.
  if (value != "1" && value != "2") return {{"ADAPTIVE_SEARCH", 0}};
  const int patience = value == "1" ? 4 : 3;
  return {{"ADAPTIVE_SEARCH", 1}, {"MAX_LAMBDA_INCREASES", patience}, {"MAX_NUMBER_OF_WORSE_GAMMAS", patience}};
}

Tsettings expand_partition(const std::string& value) {
  // The arguments of the training option -P. A choice is the code of its partition method.
  static const auto& partitions = lasting(new std::map<std::string, std::string>{
      {"1", "1 2000"},
      {"2", "2 10"},
      {"3", "3 1.0 50000"},
      {"4", "4 2000 1 50000"},
      {"5", "5 2000 0.5 50000 1"},
      {"6", "6 2000 1 50000 2.0 20 4"},
  });
  const auto partition = partitions.find(value);
  return {{"VORONOI", partition == partitions.end() ? "0" : partition->second}};
}

}  // namespace

Tsettings grid_settings(int choice) {
  const Tsetting gamma_list = {"GAMMAS", "10.0 5.0 2.0 1.0 0.5 0.25 0.1 0.05"};
  const std::map<int, Tsettings> grids = {
      {-2, {{"C_VALUES", "0.01 0.1 1 10 100 1000 10000"}, gamma_list}},
      {-1, {{"LAMBDAS", "1.0 0.1 0.01 0.001 0.0001 0.00001 0.000001 0.0000001"}, gamma_list}},
      {0, geometric_grid(0.001, 0.2, 5.0, 10)},
      {1, geometric_grid(0.0001, 0.1, 10.0, 15)},
  };
  const auto grid = grids.find(choice);
  // Choices outside the table, 2 as well as -3, get the widest range with the most steps.
  return grid == grids.end() ? geometric_grid(0.00001, 0.05, 20.0, 20) : grid->second;
}

Tsettings expansion_of(const std::string& key, const std::string& value) {
  static const auto& expansions = lasting(new std::map<std::string, Tsettings (*)(const std::string&)>{
      {"SCENARIO", expand_scenario},
      {"D", expand_display},
      {"d", expand_display},
      {"T", expand_threads},
      {"t", expand_threads},
      {"GRID_CHOICE", expand_grid},
      {"ADAPTIVITY_CONTROL", expand_adaptivity},
      {"PARTITION_CHOICE", expand_partition},
  });
  const auto expansion = expansions.find(key);
  return expansion == expansions.end() ? Tsettings() : expansion->second(value);
}

}  // namespace nimbar
