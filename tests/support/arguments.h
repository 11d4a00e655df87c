#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace nimbar::test {

// A program name and the words of the line, as an argument vector.
class Targuments {
 public:
  explicit Targuments(const std::string& line) {
    std::istringstream stream("program " + line);
    for (std::string word; stream >> word;) words.push_back(word);
    for (std::string& word : words) pointers.push_back(word.data());
  }
  Targuments(const Targuments&) = delete;

  int argc() const { return static_cast<int>(pointers.size()); }
  char** argv() { return pointers.data(); }

 private:
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

}  // namespace nimbar::test
