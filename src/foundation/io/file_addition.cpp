#include "foundation/io/file_addition.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/io/file_turn.h"

namespace nimbar {

namespace {

off_t size_of(const Tdescriptor& file) {
  struct stat status = {};
  return fstat(file.get(), &status) == 0 ? status.st_size : -1;
}

}  // namespace

Tfile_addition::Tfile_addition(const std::filesystem::path& filename) : target(behind_links(filename)) {}

Tfile_addition::~Tfile_addition() { std::free(buffer); }

Trefusal Tfile_addition::refusal() const {
  struct stat status = {};
  if (stat(target.c_str(), &status) == 0)
    return S_ISREG(status.st_mode) && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? Trefusal::none
                                                                                                 : Trefusal::file;
  return errno == ENOENT ? refusal_of_folder(folder_of(target)) : Trefusal::file;
}

FILE* Tfile_addition::open() { return open_memstream(&buffer, &size); }

// Opening does not wait for a pipe that has taken the file's place.
Tfile_addition::Tturn Tfile_addition::take_turn() {
  constexpr int appending = O_WRONLY | O_APPEND;
  file = Tdescriptor::open_at_once(target.c_str(), appending);
  made_file = false;
  if (!file && errno == ENOENT) {
    file = Tdescriptor::open_at_once(target.c_str(), appending | O_CREAT | O_EXCL, DEFFILEMODE);
    if (!file && errno == EEXIST) return Tturn::busy;
    if (!file) return is_refusal_of_folder(errno) ? Tturn::refused_by_folder : Tturn::refused_by_file;
    made_file = true;
  }
  struct stat status = {};
  if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return Tturn::refused_by_file;

  // A file that another run is about to write to is not ours to remove.
  if (!take_turn_at_once(file)) {
    made_file = false;
    file = {};
    return Tturn::busy;
  }
  if (!is_under_name(file, target)) {
    give_up_turn();
    return Tturn::busy;
  }
  if (has_room()) return Tturn::taken;
  give_up_turn();
  return Tturn::refused_by_file;
}

// Room for the whole addition at the end of the file, before anything is written: so a full disk or a limit of file
// size refuses it whole, and the addition rarely has to be taken back. A file system that reserves no room passes.
bool Tfile_addition::has_room() const {
  const off_t end = size_of(file);
  rlimit limit = {};
  if (end < 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  if (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(end) + size > limit.rlim_cur) return false;
  if (size == 0) return true;
  int result = 0;
  do {
    result = fallocate(file.get(), FALLOC_FL_KEEP_SIZE, end, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

void Tfile_addition::give_up_turn() noexcept {
  remove_if_made();
  file = {};
}

bool Tfile_addition::write() {
  written = {};
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(file.get(), buffer + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      take_back();
      return false;
    }
    // Appending leaves the offset at the end of what was written.
    const off_t end = lseek(file.get(), 0, SEEK_CUR);
    if (done == 0) written.start = end - put;
    written.is_whole = written.is_whole && (done == 0 || end - put == written.end);
    written.end = end;
    done += put;
  }
  if (fsync(file.get()) == 0) return true;
  take_back();
  return false;
}

// Only an addition that nothing follows: what others have written behind it stays, and so does the addition.
void Tfile_addition::take_back() noexcept {
  if (written.end > written.start && written.is_whole && size_of(file) == written.end)
    if (ftruncate(file.get(), written.start) == 0) written = {};
  remove_if_made();
}

void Tfile_addition::remove_if_made() noexcept {
  if (made_file && file && size_of(file) == 0 && is_under_name(file, target)) unlink(target.c_str());
  made_file = false;
}

}  // namespace nimbar
