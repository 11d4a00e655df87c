#include "foundation/io/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

namespace nimbar {

namespace {

// Also where the last link leads to no file. A cycle is left for `stat` to refuse.
std::filesystem::path behind_links(std::filesystem::path path) {
  constexpr unsigned longest_chain = 40;
  for (unsigned i = 0; i < longest_chain; i++) {
    std::error_code is_no_link;
    const std::filesystem::path next = std::filesystem::read_symlink(path, is_no_link);
    if (is_no_link) break;
    path = path.parent_path() / next;
  }
  return path;
}

// The only path through which a file without a name can be given one.
std::string path_of(const Tdescriptor& file) { return "/proc/self/fd/" + std::to_string(file.get()); }

// As far as the user and the file system allow.
void inherit_access(const Tdescriptor& file, const struct stat& old) {
  if (fchown(file.get(), old.st_uid, old.st_gid) != 0) std::ignore = fchown(file.get(), -1, old.st_gid);
  fchmod(file.get(), old.st_mode & ACCESSPERMS);
}

// From the start of `from` to its end, and from where `to` stands on.
bool copy_all(const Tdescriptor& from, const Tdescriptor& to) {
  if (!from) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(from.get(), buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = write(to.get(), buffer.data() + written, got - written);
      if (put < 0 && errno != EINTR) return false;
      if (put > 0) written += put;
    }
  }
}

}  // namespace

Ttemporary_file::Ttemporary_file(const std::filesystem::path& filename) : target(behind_links(filename)) {}

Ttemporary_file::~Ttemporary_file() {
  for (const std::filesystem::path* path : {&name, &kept_target})
    if (!path->empty()) unlink(path->c_str());
}

template <class Tcreate>
std::filesystem::path Ttemporary_file::free_name(Tcreate create_as) const {
  const std::string stem = ".nimbar-" + std::to_string(getpid()) + "-";
  for (unsigned attempt = 0;; attempt++) {
    std::filesystem::path candidate = target.parent_path() / (stem + std::to_string(attempt));
    if (create_as(candidate.c_str())) return candidate;
    if (errno != EEXIST) return {};
  }
}

bool Ttemporary_file::create(mode_t permissions) {
  file = Tdescriptor(::open((target.parent_path() / ".").c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions));
  if (file && access(path_of(file).c_str(), F_OK) == 0) return true;

  name = free_name([&](const char* candidate) {
    file = Tdescriptor(::open(candidate, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, permissions));
    return static_cast<bool>(file);
  });
  return !name.empty();
}

FILE* Ttemporary_file::open(bool with_old_content) {
  struct stat old = {};
  const bool exists = stat(target.c_str(), &old) == 0;
  const bool may_write = exists ? faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 : errno == ENOENT;
  if (!may_write || !create(exists ? S_IRUSR | S_IWUSR : DEFFILEMODE)) return nullptr;
  if (exists) inherit_access(file, old);
  if (exists && with_old_content && !copy_all(Tdescriptor(::open(target.c_str(), O_RDONLY | O_CLOEXEC)), file))
    return nullptr;
  // The copy shares the offset, which stands at the end of the old content.
  return Tdescriptor(fcntl(file.get(), F_DUPFD_CLOEXEC, 0)).into_stream("w");
}

bool Ttemporary_file::complete() { return fsync(file.get()) == 0; }

void Ttemporary_file::keep_target() {
  struct stat status = {};
  had_target = stat(target.c_str(), &status) == 0;
  if (had_target) kept_target = free_name([&](const char* candidate) { return link(target.c_str(), candidate) == 0; });
}

bool Ttemporary_file::replace_target() {
  const std::string nameless = path_of(file);
  const auto link_as = [&](const char* candidate) {
    return linkat(AT_FDCWD, nameless.c_str(), AT_FDCWD, candidate, AT_SYMLINK_FOLLOW) == 0;
  };
  if (name.empty()) name = free_name(link_as);
  if (name.empty() || std::rename(name.c_str(), target.c_str()) != 0) return false;
  name.clear();
  return true;
}

void Ttemporary_file::restore_target() noexcept {
  if (!had_target) {
    unlink(target.c_str());
  } else if (!kept_target.empty() && std::rename(kept_target.c_str(), target.c_str()) == 0) {
    kept_target.clear();
  }
}

}  // namespace nimbar
