/*
 * Settles how a solver starts: a method left at the default is replaced by the solver's own, and
 * one that is not admitted raises an error that lists those that are.
 */
#include "solvers/start_methods.h"

#include <algorithm>
#include <string>

#include "foundation/console.h"

namespace nimbar {

namespace {

// Needs at least one method, since the last one is printed in any case.
std::string sentence_of(std::initializer_list<int> methods) {
  const int* method = methods.begin();
  if (methods.size() == 1) return formatted("Allowed methods are %d.", method[0]);
  if (methods.size() == 2) return formatted("Allowed methods are %d and %d.", method[0], method[1]);

  std::string sentence = "Allowed methods ";
  // The loop stops before the last method, which follows the "and": 0, 1 and 2 give "Allowed
  // methods 0, 1, and 2."
  for (; method + 1 < methods.end(); method++) sentence += formatted("%d, ", *method);
  return sentence + formatted("and %d.", *method);
}

void resolve(int& method, const char* solver_name, const char* kind, int default_method,
             std::initializer_list<int> allowed) {
  // The default goes in before the check, so it has to be among the admitted methods too.
  if (method == SOLVER_INIT_DEFAULT) method = default_method;
  if (std::ranges::find(allowed, method) == allowed.end())
    flush_exit(ERROR_UNSPECIFIED, "\n%s must not be %s started by method %d.\n%s", solver_name, kind, method,
               sentence_of(allowed).c_str());
}

}  // namespace

void resolve_start_methods(Tsolver_control& control, const char* solver_name, int default_warm_start,
                           std::initializer_list<int> warm_starts) {
  resolve(control.cold_start, solver_name, "cold", SOLVER_INIT_ZERO, {SOLVER_INIT_ZERO});
  resolve(control.warm_start, solver_name, "warm", default_warm_start, warm_starts);
}

void exit_on_unknown_start_method(unsigned init_method, const char* solver_name) {
  flush_exit(ERROR_UNSPECIFIED, "Unknown solver initialization method %d for %s solver.", init_method, solver_name);
}

}  // namespace nimbar
