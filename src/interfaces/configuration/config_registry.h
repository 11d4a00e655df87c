#pragma once

#include "interfaces/configuration/config.h"

namespace nimbar {

// The configuration of a handle, made with the default keys on first use, whether or not the handle has an SVM. It
// stays in its place until `deleteConfig` or `deleteAllConfigs`.
Tconfig* getConfig(int handle);
void deleteConfig(int handle);
void deleteAllConfigs();

}  // namespace nimbar
