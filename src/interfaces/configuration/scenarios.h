#pragma once

#include <string>

#include "interfaces/configuration/setting.h"

namespace nimbar {

// The keys of a learning scenario, in the order in which they are set. Scenarios are numbered as in SCENARIO_NAMES, and
// any other number gives no keys. The parameter is passed on unchecked: the option parsers judge it.
Tsettings scenario_settings(int scenario, const std::string& parameter);

}  // namespace nimbar
