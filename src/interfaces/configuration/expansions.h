#pragma once

// One choice of the host stands for a group of keys. Each function lists a group in the order in which it is set.

#include <string>

#include "interfaces/configuration/setting.h"

namespace nimbar {

Tsettings grid_settings(int choice);

// What storing the value under the key brings with it: nothing, for most keys.
Tsettings expansion_of(const std::string& key, const std::string& value);

}  // namespace nimbar
