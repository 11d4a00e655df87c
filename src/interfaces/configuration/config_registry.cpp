/*
 * Keeps the configurations in one process-wide map, whose entries do not move when others come or
 * go, so a pointer outlasts other handles' changes.
 */
#include "interfaces/configuration/config_registry.h"
#include "foundation/lasting.h"

#include <map>

namespace nimbar {

namespace {

std::map<int, Tconfig>& cookies_config() {
  static auto& configs = lasting(new std::map<int, Tconfig>);
  return configs;
}

}  // namespace

Tconfig* getConfig(int handle) { return &cookies_config()[handle]; }

void deleteConfig(int handle) { cookies_config().erase(handle); }

void deleteAllConfigs() { cookies_config().clear(); }

}  // namespace nimbar
