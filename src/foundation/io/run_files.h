#pragma once

// Which names of one run lead to one file. Two names do when they are one text, when a symbolic link leads from one to
// the other, also through a link to a folder on the way, and when they are hard links of one file. A name that leads to
// no file yet is known by the path that it resolves to.

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nimbar {

// The names of the files that a run reads and of those that it writes. A file that the run reads and rewrites on
// purpose is only an output.
struct Trun_files {
  std::vector<std::string> inputs{};
  std::vector<std::string> outputs{};
};

// Each output of a run must lead to a file of its own. Two outputs of one file would each take the place of the old
// file, and only the last would stay; an output that is an input replaces what this run or the next one reads.
class Tdistinct_outputs {
 public:
  // All inputs come before the outputs.
  void add_input(const std::string& filename);
  // `target` is the file that `name` leads to.
  void add(const std::filesystem::path& target, const std::string& name);

 private:
  // Device and inode of a file that exists, the resolved path of one that does not.
  using Tidentity = std::variant<std::pair<dev_t, ino_t>, std::filesystem::path>;
  static Tidentity identity_of(const std::filesystem::path& filename);

  std::set<Tidentity> inputs;
  std::set<Tidentity> outputs;
};

// Raises an IO error for the first output that leads to an input or to another output. Empty names, folders, pipes and
// devices pass.
void check_run_files(const Trun_files& files);

}  // namespace nimbar
