#pragma once

// Configuration values are texts. Numbers go into them and come out of them the same way in every locale.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/console.h"
#include "interfaces/configuration/enumeration_names.h"

namespace nimbar {

// A key with its value, as the tables of defaults and expansions list them.
struct Tsetting {
  Tsetting(std::string name, std::string text) : key(std::move(name)), value(std::move(text)) {}
  Tsetting(std::string name, int number) : Tsetting(std::move(name), std::to_string(number)) {}
  Tsetting(std::string name, double number) : Tsetting(std::move(name), formatted("%f", number)) {}
  template <class Tcode, class = std::enable_if_t<std::is_enum_v<Tcode>>>
  Tsetting(std::string name, Tcode code) : Tsetting(std::move(name), to_string(code)) {}

  std::string key;
  std::string value;
};

using Tsettings = std::vector<Tsetting>;

// The integer that the text begins with, cut to the range of int.
std::optional<int> leading_integer(const std::string& text);
// The number that the text begins with, or 0.
double leading_number(const std::string& text);

// What stands before and after the first blank. Without a blank, the second is `missing`.
std::pair<std::string, std::string> split_at_first_blank(const std::string& text, const std::string& missing = "");

}  // namespace nimbar
