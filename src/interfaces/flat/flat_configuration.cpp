// The flat functions that reach the configuration of a handle, and the option lines for hosts that use none.

#include <cstdlib>
#include <new>

#include "foundation/lasting.h"
#include "interfaces/configuration/config_registry.h"
#include "interfaces/flat/guard.h"
#include "interfaces/nimbar_svm.h"
#include "kernel/settings/solver_control.h"

namespace nimbar {

namespace {

char* copy_for_host(const std::string& text) {
  // The memory comes from calloc, so whoever receives it must release it with free. The extra byte
  // is already zero and ends the text, since std::string::copy writes no terminator.
  char* copy = static_cast<char*>(std::calloc(text.size() + 1, 1));
  if (copy == nullptr) throw std::bad_alloc();
  text.copy(copy, text.size());
  return copy;
}

const char* default_options(int stage, bool classification) {
  // The joined texts are built once and kept, because the host receives pointers into them that
  // must outlive the call.
  static const std::string& grid = lasting(new std::string(default_grid_options));
  static const std::string& hinge_training = lasting(new std::string(grid + " -r 1 -s 1 0.001 -W 1 -f 4 5"));
  static const std::string& other_training = lasting(new std::string(grid + " -r 1 -s -1.0 0.001 -f 3 5"));
  switch (stage) {
    case STAGE_GRID_DEFAULTS:
      return default_grid_options;
    case STAGE_TRAIN:
      return (classification ? hinge_training : other_training).c_str();
    case STAGE_SELECT:
      return "-R 1";
    case STAGE_TEST:
      // The second number of -v is the code of the vote scenario: 0 for classification, 1 for
      // regression.
      return classification ? "-v 1 0 -L 0" : "-v 1 1 -L 2";
    default:
      return "";
  }
}

}  // namespace

}  // namespace nimbar

using namespace nimbar;

// NOLINTNEXTLINE(performance-unnecessary-value-param): hosts declare it so
void nimbar_svm_set_scenario(int handle, int scenario, std::string parameter) {
  guarded(__func__, [&] { getConfig(handle)->set_scenario(scenario, parameter); });
}

void nimbar_svm_set_param(int handle, const char* key, const char* value) {
  guarded(__func__, [&] { getConfig(handle)->set(required(key, "a key"), required(value, "a value")); });
}

char* nimbar_svm_get_param(int handle, const char* key) {
  // The copy is made inside guarded, so a bad_alloc from copy_for_host is thrown there and not
  // straight into the host.
  return guarded(__func__, nullptr, [&] { return copy_for_host(getConfig(handle)->get(required(key, "a key"))); });
}

char* nimbar_svm_get_config_line(int handle, int stage) {
  return guarded(__func__, nullptr, [&] { return copy_for_host(getConfig(handle)->config_line(stage)); });
}

const char* nimbar_svm_default_params(int stage, int solver_type) {
  // Solvers other than SVM_HINGE_2D get the options for regression. Unlike the text from
  // nimbar_svm_get_param, this one stays with the library and must not be freed.
  return guarded(__func__, "", [&] { return default_options(stage, solver_type == SVM_HINGE_2D); });
}
