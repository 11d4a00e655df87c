#pragma once

#include <cfenv>

namespace nimbar {

// While it lives, the calling thread and the threads that it starts round to nearest and trap nothing. The library
// computes with infinities and lets values underflow, which would kill a host that has asked for traps. Afterwards the
// host has its own mode and flags back.
class Tdefault_arithmetic {
 public:
  Tdefault_arithmetic() {
    std::fegetenv(&previous);
    std::fesetenv(FE_DFL_ENV);
  }
  ~Tdefault_arithmetic() { std::fesetenv(&previous); }
  Tdefault_arithmetic(const Tdefault_arithmetic&) = delete;
  Tdefault_arithmetic& operator=(const Tdefault_arithmetic&) = delete;

 private:
  std::fenv_t previous{};
};

}  // namespace nimbar
