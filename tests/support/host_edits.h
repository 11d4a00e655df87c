#pragma once

#include <string>

namespace nimbar::test {

// What hosts and editors do to the text files that they pass on.

inline std::string with_windows_line_ends(const std::string& text) {
  std::string changed;
  for (const char c : text) {
    if (c == '\n') changed += '\r';
    changed += c;
  }
  return changed;
}

inline std::string with_trailing_blanks_cut(const std::string& text) {
  std::string changed;
  for (const char c : text) {
    if (c == '\n')
      while (changed.ends_with(' ')) changed.pop_back();
    changed += c;
  }
  return changed;
}

inline std::string without_last_line_end(const std::string& text) {
  return text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
}

}  // namespace nimbar::test
