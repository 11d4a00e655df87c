/*
 * Reads numbers from the start of a text while a Tc_locale object lives, and splits texts at a
 * blank.
 */
#include "interfaces/configuration/setting.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "foundation/c_locale.h"

namespace nimbar {

std::optional<int> leading_integer(const std::string& text) {
  const Tc_locale locale;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return std::nullopt;
  // strtol stops at the limits of long, and the clamp narrows that to int: "9999999999" gives
  // INT_MAX.
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

double leading_number(const std::string& text) {
  const Tc_locale locale;
  return std::strtod(text.c_str(), nullptr);
}

std::pair<std::string, std::string> split_at_first_blank(const std::string& text, const std::string& missing) {
  const size_t blank = text.find(' ');
  return {text.substr(0, blank), blank == std::string::npos ? missing : text.substr(blank + 1)};
}

}  // namespace nimbar
