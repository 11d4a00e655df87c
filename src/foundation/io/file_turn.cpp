/*
 * Hands out exclusive `flock` locks as turns and compares the locked file with the one now under
 * the name. `Tfile_turn` loops until it has locked that file or, if there is none, its folder, and
 * gives up on other errors. The lock lasts as long as the descriptor it keeps.
 */
#include "foundation/io/file_turn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/io/temporary_file.h"

namespace nimbar {

namespace {

void wait_for_turn(const Tdescriptor& file) {
  while (flock(file.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool is_under_name(const Tdescriptor& file, const std::filesystem::path& name) {
  struct stat open = {};
  struct stat named = {};
  return fstat(file.get(), &open) == 0 && stat(name.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool take_turn_at_once(const Tdescriptor& file) {
  int result = 0;
  do {
    result = flock(file.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 || errno != EWOULDBLOCK;
}

// A pipe under the name is left for the reader to refuse.
Tfile_turn::Tfile_turn(const std::filesystem::path& filename) {
  const std::filesystem::path target = behind_links(filename);
  for (;;) {
    Tdescriptor file = Tdescriptor::open_at_once(target.c_str(), O_RDONLY);
    if (file) {
      wait_for_turn(file);
      // The file was replaced during the wait; leaving the iteration closes it and so drops the
      // outdated lock.
      if (!is_under_name(file, target)) continue;
      locked = std::move(file);
      found = true;
      return;
    }
    if (errno != ENOENT) return;

    Tdescriptor folder = Tdescriptor::open_at_once(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (!folder) return;
    wait_for_turn(folder);
    struct stat status = {};
    // Looked up again under the folder's lock: another run may have made the file meanwhile, and
    // then the loop turns to that file.
    if (stat(target.c_str(), &status) != 0 && errno == ENOENT) {
      locked = std::move(folder);
      return;
    }
  }
}

}  // namespace nimbar
