#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/scratch_folder.h"

namespace nimbar::test {

// The bytes of a gzip file with this content.
inline std::string compressed(const std::string& content) {
  const Tscratch_folder folder;
  const std::string command = "gzip -n '" + folder.write("content", content) + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot run " + command);
  return folder.read("content.gz");
}

}  // namespace nimbar::test
