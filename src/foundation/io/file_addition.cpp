#include "foundation/io/file_addition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "foundation/io/file_turn.h"

namespace nimbar {

namespace {

// All bytes, through `pread` or `pwrite`, in as many calls as they take.
template <class Tbyte, class Tcall>
bool move_all(Tcall call, const Tdescriptor& file, Tbyte* bytes, std::size_t length, off_t at) {
  while (length > 0) {
    const ssize_t moved = call(file.get(), bytes, length, at);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    bytes += moved;
    length -= moved;
    at += moved;
  }
  return true;
}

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
  // Reading too, where the user may, so that the lines of others can move into the place of a taken-back addition.
  constexpr int writing = O_WRONLY | O_APPEND;
  constexpr int reading_too = O_RDWR | O_APPEND;
  file = Tdescriptor::open_at_once(target.c_str(), reading_too);
  if (!file && errno == EACCES) file = Tdescriptor::open_at_once(target.c_str(), writing);
  made_file = false;
  if (!file && errno == ENOENT) {
    file = Tdescriptor::open_at_once(target.c_str(), reading_too | O_CREAT | O_EXCL, DEFFILEMODE);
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
  if (is_under_name(file, target)) return Tturn::taken;
  give_up_turn();
  return Tturn::busy;
}

void Tfile_addition::give_up_turn() noexcept {
  remove_if_made();
  file = {};
}

bool Tfile_addition::write() {
  written.clear();
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(file.get(), buffer + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      take_back();
      return false;
    }
    // Appending leaves the offset at the end of what was written.
    const off_t end = lseek(file.get(), 0, SEEK_CUR);
    written.push_back({end - put, static_cast<std::size_t>(put)});
    done += put;
  }
  if (fsync(file.get()) == 0) return true;
  take_back();
  return false;
}

// What others have written since the addition's first piece moves down in its place.
void Tfile_addition::take_back() noexcept {
  if (!written.empty()) {
    const int flags = fcntl(file.get(), F_GETFL);
    const off_t end = size_of(file);
    if (flags < 0 || end < 0 || fcntl(file.get(), F_SETFL, flags & ~O_APPEND) != 0) return;
    try {
      std::vector<char> others;
      const off_t from = written.front().start;
      off_t at = from;
      const auto keep_until = [&](off_t stop) {
        if (stop <= at) return true;
        const std::size_t length = stop - at;
        others.resize(others.size() + length);
        return move_all(pread, file, others.data() + others.size() - length, length, at);
      };
      for (const Tpiece& piece : written) {
        if (!keep_until(piece.start)) return;
        at = std::max<off_t>(at, piece.start + static_cast<off_t>(piece.length));
      }
      if (!keep_until(end) || !move_all(pwrite, file, others.data(), others.size(), from)) return;
      if (ftruncate(file.get(), from + static_cast<off_t>(others.size())) != 0) return;
    } catch (const std::bad_alloc&) {
      return;
    }
    written.clear();
  }
  remove_if_made();
}

void Tfile_addition::remove_if_made() noexcept {
  if (made_file && file && size_of(file) == 0 && is_under_name(file, target)) unlink(target.c_str());
  made_file = false;
}

}  // namespace nimbar
