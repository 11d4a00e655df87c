/*
 * Stops a run in which an output leads to the same file as an input or another output. Each name
 * is turned into an identity that does not depend on its spelling, and the identities are compared
 * through two sets. Only adding an output compares anything, so an input added after it would go
 * unnoticed.
 */
#include "foundation/io/run_files.h"

#include <sys/stat.h>

#include <system_error>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/temporary_file.h"

namespace nimbar {

namespace {

bool is_file_of_a_run(const std::string& filename) { return !filename.empty() && !is_special_file(filename); }

// Follows every link, also a last one that leads to no file yet, and those in the folders on the way.
std::filesystem::path resolved(const std::filesystem::path& filename) {
  std::error_code failed;
  // A relative name for a new file is made absolute first, so that in /data both "out" and
  // "/data/out" give one path.
  std::filesystem::path path = std::filesystem::absolute(behind_links(filename), failed);
  if (!failed) path = std::filesystem::weakly_canonical(path, failed);
  // If the system cannot resolve the name, its text alone decides: "a/../b" becomes "b".
  return failed ? filename.lexically_normal() : path;
}

}  // namespace

Tdistinct_outputs::Tidentity Tdistinct_outputs::identity_of(const std::filesystem::path& filename) {
  struct stat status = {};
  // stat follows symbolic links, so a link and its file share one pair, as hard links do. The
  // variant keeps such a pair from ever equalling a path.
  if (stat(filename.c_str(), &status) == 0) return std::pair{status.st_dev, status.st_ino};
  return resolved(filename);
}

void Tdistinct_outputs::add_input(const std::string& filename) { inputs.insert(identity_of(filename)); }

void Tdistinct_outputs::add(const std::filesystem::path& target, const std::string& name) {
  const Tidentity file = identity_of(target);
  if (inputs.contains(file))
    flush_exit(ERROR_IO, "File '%s' is named for an input and an output of one run.", name.c_str());
  // For a new file, "a" and "./a" resolve to one path, so the second insertion fails. Repeated
  // inputs are harmless, since their set just absorbs them.
  if (!outputs.insert(file).second)
    flush_exit(ERROR_IO, "File '%s' is named for two outputs of one run.", name.c_str());
}

void check_run_files(const Trun_files& files) {
  Tdistinct_outputs outputs;
  for (const std::string& filename : files.inputs)
    if (is_file_of_a_run(filename)) outputs.add_input(filename);
  for (const std::string& filename : files.outputs)
    if (is_file_of_a_run(filename)) outputs.add(filename, filename);
}

}  // namespace nimbar
