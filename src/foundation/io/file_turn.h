#pragma once

// Runs of the library, in this process and in others, take turns on a file that they change, so that none loses what
// another adds. A turn is an exclusive lock on an open description of the file, and ends when that is closed. A file
// that takes the place of another under its name leaves whoever waited on the old one with a turn that no longer
// counts, so a turn is checked against the name once it is given. Writers other than the library take no turns.

#include <filesystem>

#include "foundation/operating_system.h"

namespace nimbar {

// Whether the open file is the one that the name leads to now.
bool is_under_name(const Tdescriptor& file, const std::filesystem::path& name);

// Without waiting: false if another run has the turn. A file system without locks gives every turn at once.
bool take_turn_at_once(const Tdescriptor& file);

// For a run that reads a file and writes it anew: waits for the turn on the file under the name, to be kept until the
// new file has taken the old one's place. While there is no file under the name, the turn is on its folder, so that of
// two runs that would each make the file, the second finds the first one's. A name that cannot be opened gets no turn,
// and its reader says why.
class Tfile_turn {
 public:
  explicit Tfile_turn(const std::filesystem::path& filename);  // follows symbolic links

  // Whether there was a file under the name when the turn was given.
  bool found_file() const { return found; }

 private:
  Tdescriptor locked;
  bool found = false;
};

}  // namespace nimbar
