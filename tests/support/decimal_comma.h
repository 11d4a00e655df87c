#pragma once

#include <clocale>
#include <cstdlib>

namespace nimbar::test {

// Gives the process the locale with a decimal comma that the build has made.
class Tdecimal_comma {
 public:
  Tdecimal_comma() {
    setenv("LOCPATH", LOCALE_FOLDER, 1);
    std::setlocale(LC_ALL, COMMA_LOCALE);
    unsetenv("LOCPATH");
  }
  ~Tdecimal_comma() { std::setlocale(LC_ALL, "C"); }

  static bool in_force() { return *std::localeconv()->decimal_point == ','; }
};

}  // namespace nimbar::test
