#pragma once

// The wall between the library and its host. Every exported function does its work behind `guarded`, in its turn.

#include <cxxabi.h>

#include <exception>
#include <optional>
#include <type_traits>

#include "foundation/console.h"
#include "foundation/default_arithmetic.h"
#include "interfaces/flat/call_lock.h"

namespace nimbar {

// What `work` returns or, if it raises, the failure value. The library's own errors have printed their reason already.
// The work runs outside the turn, so it must touch nothing that the calls share: it is for steps that may run code of
// the host, which may call the library or wait for a thread that does.
template <class Twork, class Tresult = std::invoke_result_t<Twork>>
Tresult walled(const char* name, std::type_identity_t<Tresult> failure, Twork work) {
  try {
    return work();
  } catch (abi::__forced_unwind&) {
    // A thread that is cancelled, or ends itself, unwinds on: the runtime ends the process if a handler swallows that.
    throw;
  } catch (const std::exception& error) {
    flush_info("\n\nERROR:\n%s", error.what());
  } catch (...) {
  }
  flush_info("\nShould not happen!! %s\n", name);
  return failure;
}

// The same in the turn of the call, which also lasts while a failure is reported.
template <class Twork, class Tresult = std::invoke_result_t<Twork>>
Tresult guarded(const char* name, std::type_identity_t<Tresult> failure, Twork work) {
  std::optional<Tcall_lock> turn;
  return walled(name, failure, [&]() -> Tresult {
    turn.emplace();
    const Tdefault_arithmetic arithmetic;
    return work();
  });
}

// For work without a result.
template <class Twork>
void guarded(const char* name, Twork work) {
  guarded(name, false, [&] {
    work();
    return true;
  });
}

// The pointer, unless it is null.
template <class Tpointer>
Tpointer required(Tpointer pointer, const char* meaning) {
  if (pointer == nullptr) flush_exit(ERROR_DATA_MISMATCH, "Null was given in place of %s.", meaning);
  return pointer;
}

}  // namespace nimbar
