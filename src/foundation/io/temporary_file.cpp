#include "foundation/io/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <tuple>

namespace nimbar {

namespace {

// The only path through which a file without a name can be given one.
std::string path_of(const Tdescriptor& file) { return "/proc/self/fd/" + std::to_string(file.get()); }

// An attribute that lets the file or folder only grow, or not change at all: such a file cannot be replaced, and such
// a folder lets no file of it be replaced. Where the file system keeps no attributes, there are none.
bool has_fixed_attributes(const std::filesystem::path& path) {
  struct statx status = {};
  constexpr std::uint64_t fixed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  return statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &status) == 0 &&
         (status.stx_attributes & status.stx_attributes_mask & fixed) != 0;
}

// As far as the user and the file system allow.
void inherit_access(const Tdescriptor& file, const struct stat& old) {
  if (fchown(file.get(), old.st_uid, old.st_gid) != 0) std::ignore = fchown(file.get(), -1, old.st_gid);
  fchmod(file.get(), old.st_mode & ACCESSPERMS);
}

}  // namespace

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

std::filesystem::path folder_of(const std::filesystem::path& filename) {
  return filename.has_parent_path() ? filename.parent_path() : std::filesystem::path(".");
}

bool is_refusal_of_folder(int error) { return error == EACCES || error == EPERM || error == EROFS; }

Trefusal refusal_of_folder(const std::filesystem::path& folder) {
  struct stat status = {};
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return Trefusal::file;
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return Trefusal::none;
  return is_refusal_of_folder(errno) ? Trefusal::folder : Trefusal::file;
}

Ttemporary_file::Ttemporary_file(const std::filesystem::path& filename) : target(behind_links(filename)) {}

Ttemporary_file::~Ttemporary_file() {
  for (const std::filesystem::path* path : {&name, &kept_target})
    if (!path->empty()) unlink(path->c_str());
}

template <class Tcreate>
std::filesystem::path Ttemporary_file::free_name(Tcreate create_as) const {
  const std::string stem = ".nimbar-" + std::to_string(getpid()) + "-";
  for (unsigned attempt = 0;; attempt++) {
    std::filesystem::path candidate = folder_of(target) / (stem + std::to_string(attempt));
    if (create_as(candidate.c_str())) return candidate;
    if (errno != EEXIST) return {};
  }
}

bool Ttemporary_file::create(mode_t permissions) {
  file = Tdescriptor(::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions));
  if (file && access(path_of(file).c_str(), F_OK) == 0) return true;

  name = free_name([&](const char* candidate) {
    file = Tdescriptor(::open(candidate, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, permissions));
    return static_cast<bool>(file);
  });
  return !name.empty();
}

// The folder must let the user make files in it and rename and remove them, which one that may only grow does not, and
// where it is sticky, replace and remove the old one, which only its owner, the folder's owner and the superuser may.
// Files that the run could make there but not take away again would stay behind.
Trefusal Ttemporary_file::refusal_of_replacing() const {
  const std::filesystem::path folder = folder_of(target);
  const Trefusal refusal = refusal_of_folder(folder);
  struct stat status = {};
  if (refusal != Trefusal::none || stat(folder.c_str(), &status) != 0) return refusal;
  if (has_fixed_attributes(folder)) return Trefusal::folder;
  struct stat old = {};
  const uid_t user = geteuid();
  const bool is_sticky = (status.st_mode & S_ISVTX) != 0;
  const bool is_others = stat(target.c_str(), &old) == 0 && old.st_uid != user && status.st_uid != user;
  return is_sticky && is_others && user != 0 ? Trefusal::folder : Trefusal::none;
}

FILE* Ttemporary_file::open() {
  struct stat old = {};
  const bool exists = stat(target.c_str(), &old) == 0;
  const bool may_write =
      exists ? faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 && !has_fixed_attributes(target)
             : errno == ENOENT;
  refused_by = may_write ? refusal_of_replacing() : Trefusal::file;
  if (refused_by == Trefusal::none && !create(exists ? S_IRUSR | S_IWUSR : DEFFILEMODE)) refused_by = Trefusal::file;
  if (refused_by != Trefusal::none) return nullptr;
  if (exists) inherit_access(file, old);
  // The copy shares the offset.
  return Tdescriptor(fcntl(file.get(), F_DUPFD_CLOEXEC, 0)).into_stream("w");
}

bool Ttemporary_file::complete() { return fsync(file.get()) == 0; }

bool Ttemporary_file::give_name() {
  if (!name.empty()) return true;
  const std::string nameless = path_of(file);
  name = free_name([&](const char* candidate) {
    return linkat(AT_FDCWD, nameless.c_str(), AT_FDCWD, candidate, AT_SYMLINK_FOLLOW) == 0;
  });
  return !name.empty();
}

// The old file keeps the temporary's name, so whoever could replace it can also remove it. False where the file system
// cannot swap names.
bool Ttemporary_file::swap_with_target() {
  if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    note_refusal(errno);
    return false;
  }
  kept_target = std::move(name);
  name.clear();
  return true;
}

// The old file is kept under a link of its own, as far as the file system allows.
bool Ttemporary_file::take_place_of_target() {
  if (had_target) kept_target = free_name([&](const char* candidate) { return link(target.c_str(), candidate) == 0; });
  if (std::rename(name.c_str(), target.c_str()) != 0) {
    note_refusal(errno);
    return false;
  }
  name.clear();
  return true;
}

// Only what the folder is seen to refuse is laid at its door.
void Ttemporary_file::note_refusal(int error) {
  if (is_refusal_of_folder(error) && refusal_of_replacing() == Trefusal::folder) refused_by = Trefusal::folder;
}

bool Ttemporary_file::replace_target() {
  if (!give_name()) return false;
  struct stat status = {};
  had_target = lstat(target.c_str(), &status) == 0;
  // Only a regular file may be replaced: a folder would trade places too.
  if (had_target && !S_ISREG(status.st_mode)) return false;
  if (had_target && swap_with_target()) return true;
  return refused_by != Trefusal::folder && take_place_of_target();
}

void Ttemporary_file::restore_target() noexcept {
  if (!had_target) {
    unlink(target.c_str());
  } else if (!kept_target.empty() && std::rename(kept_target.c_str(), target.c_str()) == 0) {
    kept_target.clear();
  }
}

}  // namespace nimbar
