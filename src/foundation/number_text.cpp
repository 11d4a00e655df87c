/*
 * Formats numbers through `formatted`, and tests a word's characters before converting it, so that
 * what strtod alone would take, such as 1e5, inf or the 12 of 12abc, is refused.
 */
#include "foundation/number_text.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "foundation/c_locale.h"
#include "foundation/console.h"

namespace nimbar {

namespace {

// Two characters wider than `digits`, as 0.123 is for three decimals. The maximum keeps 0 from
// wrapping around.
std::string dashes(unsigned digits) { return std::string(std::max(digits, 1U) - 1, ' ') + "---"; }

// Passes over one leading minus sign at most, so --5 fails, as does an empty text.
bool consists_of(std::string_view text, std::string_view characters) {
  return !text.empty() && text.find_first_not_of(characters, text.starts_with('-') ? 1 : 0) == std::string_view::npos;
}

}  // namespace

std::string number_to_string(double value, unsigned decimals, unsigned fixed) {
  return formatted(fixed != 0 ? "%.*f" : "%.*e", static_cast<int>(decimals), value);
}

std::string number_to_string(int value, unsigned width, unsigned /*fixed*/) {
  return formatted("%*d", static_cast<int>(width), value);
}

std::string number_to_string(unsigned value, unsigned width, unsigned /*fixed*/) {
  return formatted("%*u", static_cast<int>(width), value);
}

std::string pos_number_to_string(double value, unsigned decimals) {
  // A NaN fails the comparison too, and shows as dashes.
  return value >= 0.0 ? number_to_string(value, decimals) : dashes(decimals);
}

std::string pos_number_to_string(int value, unsigned width) {
  return value >= 0 ? number_to_string(value, width) : dashes(width);
}

bool is_integer(const char* text) { return consists_of(text, "0123456789"); }

bool is_real(const char* text) {
  return consists_of(text, "0123456789.") && std::ranges::count(std::string_view(text), '.') <= 1;
}

bool string_to_number(const char* text, double& value) {
  const Tc_locale locale;
  const bool is_number = is_real(text);
  value = is_number ? std::strtod(text, nullptr) : 0.0;
  return is_number;
}

std::string reduce(const std::string& text) {
  // In a text of blanks alone the search gives npos, at which substr would throw; the size gives
  // an empty text.
  return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
}

}  // namespace nimbar
