#include "interfaces/configuration/config_registry.h"

#include <map>

namespace nimbar {

namespace {

std::map<int, Tconfig> cookies_config;

}  // namespace

Tconfig* getConfig(int handle) { return &cookies_config[handle]; }

void deleteConfig(int handle) { cookies_config.erase(handle); }

}  // namespace nimbar
