#pragma once

#include <clocale>
#include <cstdlib>
#include <string>
#include <tuple>

#include "support/scratch_folder.h"

namespace nimbar::test {

// Gives the process a locale with a decimal comma. It is compiled on the spot, since few machines have one installed.
class Tdecimal_comma {
 public:
  Tdecimal_comma() {
    folder.write("characters", "<code_set_name> ASCII\nCHARMAP\n<U002C> \\x2c\nEND CHARMAP\n");
    folder.write("numbers", "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
    const std::string command = "cd '" + folder.path() + "' && localedef -c -f ./characters -i ./numbers ./comma";
    std::ignore = std::system((command + " >/dev/null 2>&1").c_str());  // complains of all that is left out
    setenv("LOCPATH", folder.path().c_str(), 1);
    std::setlocale(LC_NUMERIC, "comma");
    unsetenv("LOCPATH");
  }
  ~Tdecimal_comma() { std::setlocale(LC_NUMERIC, "C"); }

  static bool in_force() { return *std::localeconv()->decimal_point == ','; }

 private:
  Tscratch_folder folder;
};

}  // namespace nimbar::test
