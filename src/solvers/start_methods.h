#pragma once

#include <initializer_list>

#include "kernel/settings/solver_control.h"

namespace nimbar {

// Puts the defaults into the settings where they leave the choice to the solver, and raises an error for a method that
// the solver does not admit. The cold start is always from zero.
void resolve_start_methods(Tsolver_control& control, const char* solver_name, int default_warm_start,
                           std::initializer_list<int> warm_starts);

[[noreturn]] void exit_on_unknown_start_method(unsigned init_method, const char* solver_name);

}  // namespace nimbar
