#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "foundation/operating_system.h"

namespace nimbar {

// The file that a name leads to through its symbolic links, also where the last one leads to no file. A cycle is left
// for the system to refuse.
std::filesystem::path behind_links(std::filesystem::path path);

// What refuses a file to a run that would write it: the file itself, or the folder, which may not let the run make
// files, or, where it is sticky, replace files of other users.
enum class Trefusal { none, file, folder };

// The folder that a file lies in: "." for a name without one.
std::filesystem::path folder_of(const std::filesystem::path& filename);

// Whether the user may make files in the folder. A name that is no folder refuses as a file.
Trefusal refusal_of_folder(const std::filesystem::path& folder);
// Whether the error of a call that makes, renames or removes a file means that the folder refused it.
bool is_refusal_of_folder(int error);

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

  // A stream for the caller to write and close. Null, with the reason in `refusal`, if the user may not write the
  // target or replace it in its folder.
  FILE* open();
  Trefusal refusal() const { return refused_by; }
  // Brings the content to the disk. False if that fails.
  bool complete();
  // Takes the target's place in one step. False if the target is still as it was; `refusal` then says whether the
  // folder refused the step.
  bool replace_target();
  // Puts back what stood under the target's name before it was replaced.
  void restore_target() noexcept;

 private:
  bool create(mode_t permissions);
  Trefusal refusal_of_replacing() const;
  // The first name beside the target that `create_as` succeeds with; empty if it fails for another reason than that
  // the name is taken.
  template <class Tcreate>
  std::filesystem::path free_name(Tcreate create_as) const;
  bool give_name();
  bool swap_with_target();
  bool take_place_of_target();
  void note_refusal(int error);

  std::filesystem::path target;
  std::filesystem::path name;  // empty while there is none
  Tdescriptor file;
  Trefusal refused_by = Trefusal::none;
  bool had_target = false;
  // The old file under a name of its own, from which it can be put back; empty while there is none.
  std::filesystem::path kept_target;
};

}  // namespace nimbar
