#pragma once

#include <cstdio>
#include <filesystem>

#include "foundation/operating_system.h"

namespace nimbar {

// The successor of a regular file, which need not exist yet. It lies in the same folder and has the same permissions.
// Where the file system allows, it has no name until just before it takes the target's place, so that a process that is
// killed before leaves nothing behind.
class Ttemporary_file {
 public:
  explicit Ttemporary_file(const std::filesystem::path& filename);  // follows symbolic links
  ~Ttemporary_file();
  Ttemporary_file(const Ttemporary_file&) = delete;
  Ttemporary_file& operator=(const Ttemporary_file&) = delete;

  const std::filesystem::path& target_path() const { return target; }

  // A stream for the caller to write and close, which starts with the target's content if that is asked for. Null if
  // the user may not write the target or its folder, or the content cannot be copied.
  FILE* open(bool with_old_content = false);
  // Brings the content to the disk. False if that fails.
  bool complete();
  // Keeps the target under a name of its own, where the file system allows, so that `restore_target` can bring it
  // back once it has been replaced.
  void keep_target();
  // Takes the target's place in one step. False if the target is still as it was.
  bool replace_target();
  // Puts back what stood under the target's name before it was replaced: the kept file, or none.
  void restore_target() noexcept;

 private:
  bool create(mode_t permissions);
  // The first name beside the target that `create_as` succeeds with; empty if it fails for another reason than that
  // the name is taken.
  template <class Tcreate>
  std::filesystem::path free_name(Tcreate create_as) const;

  std::filesystem::path target;
  std::filesystem::path name;  // empty while there is none
  Tdescriptor file;
  bool had_target = false;
  std::filesystem::path kept_target;  // empty while there is none
};

}  // namespace nimbar
