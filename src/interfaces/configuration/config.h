#pragma once

#include <map>
#include <string>
#include <utility>

#include "interfaces/configuration/setting.h"

namespace nimbar {

enum STAGES : unsigned { STAGE_GRID_DEFAULTS, STAGE_TRAIN, STAGE_SELECT, STAGE_TEST };

inline constexpr const char* default_grid_options = "-g 10 .2 5 -l 10 .001 .01 -a 0 3 3";

// The text settings of one handle, from which the option lines for training, selection and testing are made. Any key
// and any value that a solution file can carry is accepted: the option parsers judge them when they read the lines.
// Keys are added and overwritten, and only `clear` removes them. docs/options.md says what the keys mean.
class Tconfig {
 public:
  Tconfig() { clear(); }
  // Exactly these keys, with no defaults or expansions: those of a stored configuration.
  explicit Tconfig(std::map<std::string, std::string> entries) : params(std::move(entries)) {}
  // Back to the default keys.
  void clear();

  // Stores the name of an enumeration value as its code, then sets the keys that this one stands for. Raises an IO
  // error, and changes nothing, for a key or value that does not fit in the quotes of the record.
  void set(const std::string& key, const std::string& value);
  void set(const std::string& key, int value) { set_all({{key, value}}); }
  void set(const std::string& key, double value) { set_all({{key, value}}); }
  void set_scenario(int scenario, const std::string& parameter);
  void set_grid(int choice);

  // These enter an absent key with an empty value. A value that begins with no number reads as 0.
  std::string get(const std::string& key) { return entry(key); }
  int getI(const std::string& key) { return leading_integer(get(key)).value_or(0); }
  double getD(const std::string& key) { return leading_number(get(key)); }

  // These leave an absent key absent.
  bool has(const std::string& key) const { return params.contains(key); }
  std::string get(const std::string& key, const std::string& if_absent) const;
  int getI(const std::string& key, int if_absent) const;
  double getD(const std::string& key, double if_absent) const;
  // The prefix and the value, or nothing.
  std::string getPrefixed(const std::string& key, const std::string& prefix) const;

  // The options of one of the STAGES, separated by blanks. Empty for any other number.
  std::string config_line(int stage) const;

  // The keys and values for a solution file. With a key or value that does not fit in quotes, this fails.
  const std::map<std::string, std::string>& storable_entries() const;

 private:
  void set_all(const Tsettings& settings);
  // The value of the key, which is entered if it is absent and fits in quotes.
  std::string& entry(const std::string& key);

  std::map<std::string, std::string> params;
};

}  // namespace nimbar
