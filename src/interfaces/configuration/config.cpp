/*
 * Keeps the settings as text in one map and sends defaults, scenarios and grid choices through the
 * same setter as single keys. Each value is checked, translated and stored before the keys it
 * expands to are set in turn. A later setting overwrites an earlier one, so the order of calls
 * shapes the result.
 */
#include "interfaces/configuration/config.h"

#include <utility>

#include "cross_validation/cv_control.h"
#include "cross_validation/working_set_control.h"
#include "foundation/console.h"
#include "foundation/io/text_record.h"
#include "interfaces/configuration/expansions.h"
#include "interfaces/configuration/scenarios.h"
#include "prediction/vote_control.h"

namespace nimbar {

void Tconfig::clear() {
  params.clear();
  set_all({{"DISPLAY", 0},
           {"THREADS", 0},
           {"GPUS", 0},
           {"GRID_CHOICE", 0},
           {"RANDOM_SEED", 1},
           {"FOLDS_KIND", RANDOM},
           {"FOLDS", 5},
           {"RETRAIN_METHOD", SELECT_ON_EACH_FOLD},
           {"VOTE_METHOD", 1},
           {"VOTE_SCENARIO", VOTE_REGRESSION},
           {"VORONOI", NO_PARTITION},
           {"PARTITION_CHOICE", 0},
           {"ADAPTIVITY_CONTROL", 0}});
}

namespace {

void check_key(const std::string& key) {
  check_fits_in_quotes(key, formatted("The configuration key '%s'", shown_in_quotes(key).c_str()));
}

}  // namespace

void Tconfig::set(const std::string& key, const std::string& value) {
  check_key(key);
  check_fits_in_quotes(
      value, formatted("The value '%s' of the configuration key '%s'", shown_in_quotes(value).c_str(), key.c_str()));
  // This lookup enters CONFIG_DEBUG as an empty text if it is absent, so both checks must come
  // first for a refused setting to leave the map unchanged.
  if (getI("CONFIG_DEBUG") > 0) flush_info("Config: Setting %s = %s\n", key.c_str(), value.c_str());
  params[key] = parseEnum(value, key);
  // The expansion sees the translated value and overwrites keys set earlier; the recursion ends
  // where an expansion is empty.
  set_all(expansion_of(key, params[key]));
}

void Tconfig::set_all(const Tsettings& settings) {
  for (const auto& [key, value] : settings) set(key, value);
}

void Tconfig::set_scenario(int scenario, const std::string& parameter) {
  check_fits_in_quotes(parameter, formatted("The parameter '%s' of the scenario", shown_in_quotes(parameter).c_str()));
  set_all(scenario_settings(scenario, parameter));
}

void Tconfig::set_grid(int choice) { set_all(grid_settings(choice)); }

std::string& Tconfig::entry(const std::string& key) {
  if (!has(key)) check_key(key);
  return params[key];
}

std::string Tconfig::get(const std::string& key, const std::string& if_absent) const {
  return has(key) ? params.at(key) : if_absent;
}

// The fallback serves an absent key only: with FOLDS stored as an empty text, getI("FOLDS", 7)
// gives 0.
int Tconfig::getI(const std::string& key, int if_absent) const {
  return has(key) ? leading_integer(params.at(key)).value_or(0) : if_absent;
}

double Tconfig::getD(const std::string& key, double if_absent) const {
  return has(key) ? leading_number(params.at(key)) : if_absent;
}

// A present but empty value still returns the prefix, which is how the option lines tell it from
// an absent key.
std::string Tconfig::getPrefixed(const std::string& key, const std::string& prefix) const {
  return has(key) ? prefix + params.at(key) : "";
}

// Checks again because entries handed to the map constructor have not passed through set.
const std::map<std::string, std::string>& Tconfig::storable_entries() const {
  for (const auto& [key, value] : params)
    check_fits_in_quotes(key + value, formatted("The configuration entry '%s'", shown_in_quotes(key).c_str()));
  return params;
}

}  // namespace nimbar
