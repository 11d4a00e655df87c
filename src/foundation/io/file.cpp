/*
 * Opens and closes streams and carries outputs through to their commit. A map under a mutex links
 * a stream to its name and kind of access: opening enters it, closing takes it out, and errors
 * look up the name there. Outputs write to a side stream, a temporary file or a memory buffer.
 * `commit_together` then completes them all, takes their turns, puts one after another in place,
 * and on failure undoes those already placed. An output without a side object is a direct one, for
 * which placing and undoing do nothing.
 */
#include "foundation/io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "foundation/console.h"
#include "foundation/io/file_addition.h"
#include "foundation/io/file_turn.h"
#include "foundation/io/file_types.h"
#include "foundation/io/gzip_stream.h"
#include "foundation/io/run_files.h"
#include "foundation/io/temporary_file.h"
#include "foundation/lasting.h"

namespace nimbar {

namespace {

enum class Taccess { write, read, decompress };

struct Topen_file {
  std::string name;
  Taccess access = Taccess::write;
  bool has_raised = false;  // an error of this stream has been reported
};

// A stream that is not in here counts as a written file without a name.
class Tregistry {
 public:
  void add(FILE* fp, Topen_file file) {
    const std::lock_guard lock(mutex);
    files[fp] = std::move(file);
  }

  Topen_file remove(FILE* fp) {
    const std::lock_guard lock(mutex);
    const auto entry = files.extract(fp);
    return entry ? std::move(entry.mapped()) : Topen_file();
  }

  std::string name_of(FILE* fp) {
    const std::lock_guard lock(mutex);
    const auto entry = files.find(fp);
    return entry != files.end() ? entry->second.name : "";
  }

  // A null or unlisted stream is passed over, so error paths may call this with whatever they
  // hold.
  void note_error(FILE* fp) {
    const std::lock_guard lock(mutex);
    if (const auto entry = files.find(fp); entry != files.end()) entry->second.has_raised = true;
  }

 private:
  std::mutex mutex;
  std::map<FILE*, Topen_file> files;
};

Tregistry& openfiles = lasting(new Tregistry);

[[noreturn]] void exit_on_corrupted_file(const std::string& filename) {
  flush_exit(ERROR_IO, "File '%s' is corrupted.", filename.c_str());
}

[[noreturn]] void exit_on_write_error(const std::string& filename) {
  flush_exit(ERROR_IO, "File '%s' cannot be written.", filename.c_str());
}

FILE* registered(FILE* fp, const std::string& filename, Taccess access) {
  if (fp == nullptr) flush_exit(ERROR_IO, "File '%s' cannot be opened.", filename.c_str());
  try {
    openfiles.add(fp, {filename, access});
  } catch (...) {
    // Nobody else owns the stream yet, so a failed insertion, such as for lack of memory, has to
    // close it here.
    close_listed_stream(fp);
    throw;
  }
  return fp;
}

// None for a folder, which the system would open but not read.
Tdescriptor readable(const std::string& filename) {
  Tdescriptor file(open(filename.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status = {};
  if (!file || fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) return {};
  return file;
}

FILE* open_for_reading(const std::string& filename) {
  Tdescriptor file = readable(filename);
  // The name alone does not decide: a ".gz" file that fails `may_be_compressed` is read as it is.
  if (file && filename.ends_with(gzip_extension) && may_be_compressed(file))
    return registered(open_gzip_stream(std::move(file)), filename, Taccess::decompress);
  return registered(file.into_stream("r"), filename, Taccess::read);
}

void skip_to_end(FILE* fp) {
  std::array<char, BUFSIZ> rest;
  // A short read means the end or an error, and an error stays in the stream's flag for
  // `close_stream` to find.
  while (std::fread(rest.data(), 1, rest.size(), fp) == rest.size()) {
  }
}

// False if this or any earlier operation on the stream has failed.
bool close_stream(FILE* fp) {
  // Asked before closing, after which the stream may no longer be touched.
  const bool has_failed = std::ferror(fp) != 0;
  return close_listed_stream(fp) == 0 && !has_failed;
}

void close_silently(FILE* fp) {
  if (fp == nullptr) return;
  // Unlisted before closing: once closed, the address may go to a stream that another thread
  // opens, and that one's entry would be removed instead.
  openfiles.remove(fp);
  close_listed_stream(fp);
}

}  // namespace

bool is_special_file(const std::string& filename) {
  struct stat status = {};
  // Links are followed, so a link to a pipe counts as a pipe; a failed lookup counts as not
  // special.
  return stat(filename.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

void require_regular_file(const std::string& filename, const char* user) {
  if (is_special_file(filename))
    flush_exit(ERROR_IO, "File '%s' cannot be opened. %s needs a regular file.", filename.c_str(), user);
}

// Asks without opening: opening a pipe would wait for a writer.
bool file_exists(const std::string& filename) {
  struct stat status = {};
  return stat(filename.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) && access(filename.c_str(), R_OK) == 0;
}

FILE* open_file(const std::string& filename, const char* mode) {
  if (filename.empty()) return nullptr;
  // Only the first letter is looked at: whatever starts with 'r' is opened for reading alone.
  if (mode[0] == 'r') return open_for_reading(filename);
  // The "e" asks for close-on-exec, so "w" becomes "we" and a program started by this process does
  // not inherit the stream.
  const std::string close_on_exec_mode = std::string(mode) + "e";
  return registered(open_listed_stream(filename.c_str(), close_on_exec_mode.c_str()), filename, Taccess::write);
}

void close_file(FILE* fp) {
  if (fp == nullptr) return;
  const Topen_file file = openfiles.remove(fp);
  // The checksum that vouches for what has been read comes last.
  if (file.access == Taccess::decompress && !file.has_raised) skip_to_end(fp);
  // An error already raised for this stream is not raised again when it closes.
  if (close_stream(fp) || file.has_raised) return;

  if (file.access == Taccess::write) exit_on_write_error(file.name);
  exit_on_file_error(FILE_CORRUPTED, file.name);
}

std::string get_filename_of_fp(FILE* fp) { return openfiles.name_of(fp); }

void exit_on_file_error(int code, const std::string& filename) {
  const char* name = filename.c_str();
  // The cases need no break, as the error calls do not return.
  switch (code) {
    case FILE_CORRUPTED:
      exit_on_corrupted_file(filename);
    case FILE_INDICES_NOT_INCREASING:
      flush_exit(ERROR_IO, "File '%s' is corrupted since the dimension indices are not increasing.", name);
    case FILE_TYPE_NOT_COVERED:
      flush_exit(ERROR_IO, "The type of the value to be read from file '%s' is not covered by the readers.", name);
    default:
      return;
  }
}

void exit_on_file_error(int code, FILE* fp) {
  // The codes run from 4 to 6. Others return here, before the stream is marked as having raised an
  // error.
  if (code < FILE_CORRUPTED || code > FILE_TYPE_NOT_COVERED) return;
  openfiles.note_error(fp);
  exit_on_file_error(code, get_filename_of_fp(fp));
}

void refuse_file_content(FILE* fp, const char* function, unsigned line) {
  // A stream from a pipe has no position.
  const long offset = fp == nullptr ? -1 : std::ftell(fp);
  flush_info(3, "\nThe reader %s, at line %u of its source, refused the file", function, line);
  if (offset >= 0) flush_info(3, " after byte %ld", offset);
  flush_info(3, ".");
  // Marked before the error is raised, so that a later `close_file` neither reads on to the
  // checksum nor reports a second time.
  openfiles.note_error(fp);
  exit_on_corrupted_file(get_filename_of_fp(fp));
}

void exit_on_write_error(FILE* fp) {
  openfiles.note_error(fp);
  exit_on_write_error(get_filename_of_fp(fp));
}

Tfile::Tfile(Tfile&& other) noexcept : fp(std::exchange(other.fp, nullptr)) {}

Tfile& Tfile::operator=(Tfile&& other) noexcept {
  // The inner exchange runs first, so assigning an object to itself closes nothing: `fp` is
  // emptied, then gets its old stream back.
  close_silently(std::exchange(fp, std::exchange(other.fp, nullptr)));
  return *this;
}

Tfile::~Tfile() { close_silently(fp); }

// `fp` is null before `close_file` can raise, so the destructor does not close the stream a second
// time.
void Tfile::close() { close_file(std::exchange(fp, nullptr)); }

Toutput_file::~Toutput_file() { drop_stream(); }

void Toutput_file::drop_stream() { close_silently(std::exchange(fp, nullptr)); }

void Toutput_file::commit() { commit_together({this}); }

void Toutput_file::open_directly(const char* mode) { fp = open_file(name, mode); }

// Registered under the final name, so errors speak of the file asked for and not of what stands in
// for it until the commit.
void Toutput_file::open_aside(FILE* stream) { fp = registered(stream, name, Taccess::write); }

void Toutput_file::exit_on_refusal(Trefusal refusal) const {
  if (refusal == Trefusal::folder)
    flush_exit(ERROR_IO, "Folder '%s' does not let this run write file '%s'.", folder_of(behind_links(name)).c_str(),
               name.c_str());
  flush_exit(ERROR_IO, "File '%s' cannot be opened.", name.c_str());
}

void Toutput_file::complete() {
  if (fp == nullptr) return;
  openfiles.remove(fp);
  // With the entry gone and `fp` emptied first, an error here leaves nothing for the destructor to
  // close. Only a closed stream has handed over all that was written, so `complete_aside` comes
  // after.
  if (!close_stream(std::exchange(fp, nullptr))) exit_on_write_error(name);
  complete_aside();
}

Treplacing_file::Treplacing_file(const std::string& filename) : Toutput_file(filename) {
  if (is_direct()) {
    open_directly("w");
    return;
  }
  temporary = std::make_unique<Ttemporary_file>(filename);
  FILE* stream = temporary->open();
  if (stream == nullptr) exit_on_refusal(temporary->refusal());
  open_aside(stream);
}

// Runs before the members are destroyed; the base destructor would come only after `temporary` is
// gone.
Treplacing_file::~Treplacing_file() { drop_stream(); }

void Treplacing_file::keep_turn(std::unique_ptr<Tfile_turn> turn) { kept_turn = std::move(turn); }

void Treplacing_file::complete_aside() {
  if (temporary && !temporary->complete()) exit_on_write_error(name);
}

void Treplacing_file::take_place() {
  if (!temporary || temporary->replace_target()) return;
  if (temporary->refusal() == Trefusal::folder) exit_on_refusal(Trefusal::folder);
  exit_on_write_error(name);
}

void Treplacing_file::put_back() noexcept {
  if (temporary) temporary->restore_target();
}

// The turn is released last, once the temporary file is done with.
void Treplacing_file::finish() noexcept {
  temporary.reset();
  kept_turn.reset();
}

std::filesystem::path Treplacing_file::target() const { return temporary ? temporary->target_path() : ""; }

Tappending_file::Tappending_file(const std::string& filename) : Toutput_file(filename) {
  if (is_direct()) {
    open_directly("a");
    return;
  }
  addition = std::make_unique<Tfile_addition>(filename);
  // Asked on opening, so a refusal that already shows is raised before anything is written to the
  // output.
  if (const Trefusal refusal = addition->refusal(); refusal != Trefusal::none) exit_on_refusal(refusal);
  FILE* stream = addition->open();
  if (stream == nullptr)
    flush_exit(ERROR_OUT_OF_MEMORY, "Unsufficient memory for an addition to file '%s'.", name.c_str());
  open_aside(stream);
}

// The memory stream writes into the buffer that `addition` frees, so it has to be closed while
// `addition` still lives.
Tappending_file::~Tappending_file() { drop_stream(); }

// Busy gives false, for another attempt later; both refusals raise an error.
bool Tappending_file::take_turn() {
  if (!addition) return true;
  switch (addition->take_turn()) {
    case Tfile_addition::Tturn::taken:
      return true;
    case Tfile_addition::Tturn::busy:
      return false;
    case Tfile_addition::Tturn::refused_by_folder:
      exit_on_refusal(Trefusal::folder);
    case Tfile_addition::Tturn::refused_by_file:
      break;
  }
  exit_on_write_error(name);
}

void Tappending_file::give_up_turn() noexcept {
  if (addition) addition->give_up_turn();
}

// A failed `write` has already tried to take back what it wrote, so only the error is left to
// raise.
void Tappending_file::take_place() {
  if (addition && !addition->write()) exit_on_write_error(name);
}

void Tappending_file::put_back() noexcept {
  if (addition) addition->take_back();
}

void Tappending_file::finish() noexcept {
  if (addition) addition->end_turn();
}

std::filesystem::path Tappending_file::target() const { return addition ? addition->target_path() : ""; }

void commit_together(const std::vector<Toutput_file*>& files) {
  // Files that are replaced go first: they can always be put back, while an addition cannot be taken back once others
  // have written behind it.
  std::vector<Toutput_file*> present;
  for (Toutput_file* file : files)
    if (file != nullptr) present.push_back(file);
  // Stable, so the caller's order holds within each group: append A, replace B, append C, replace
  // D becomes B, D, A, C.
  std::stable_partition(present.begin(), present.end(),
                        [](const Toutput_file* file) { return !file->adds_in_place(); });
  Tdistinct_outputs distinct;
  for (const Toutput_file* file : present)
    if (const std::filesystem::path target = file->target(); !target.empty()) distinct.add(target, file->name);
  // Closing flushes, so a full disk can show here, while no file has been replaced or added to.
  for (Toutput_file* file : present) file->complete();

  // Lives to the end of the function, so ending signals wait through placing, undoing and
  // finishing.
  const Tending_signals_held held;
  // Every turn is taken without one held while another is waited for, so that two runs which want the same files in
  // another order cannot wait for each other for ever. An ending signal that comes meanwhile ends the run.
  const auto take_turns = [&] {
    // `taken` is the length of the front part whose turns are held; one busy file sends it back to
    // 0.
    std::size_t taken = 0;
    for (unsigned attempt = 1;; attempt++) {
      while (taken < present.size() && present[taken]->take_turn()) taken++;
      if (taken == present.size()) return;
      while (taken > 0) present[--taken]->give_up_turn();
      if (held.has_ending_signal()) flush_exit(ERROR_IO, "The run was asked to end while it waited for its files.");
      // Waits 1 ms after the first failed round, 2 after the second, and 20 from the twentieth on.
      pause_for_milliseconds(std::min(attempt, 20u));
    }
  };
  std::size_t placed = 0;
  try {
    take_turns();
    for (; placed < present.size(); placed++) present[placed]->take_place();
  } catch (...) {
    // `placed` is the index of the file that failed. If the third of three fails, it is 2: that
    // file gives up its turn, then the second and the first are put back, last placed first. If
    // taking turns fails, it is 0, and nothing is put back.
    for (std::size_t file = placed; file < present.size(); file++) present[file]->give_up_turn();
    while (placed > 0) present[--placed]->put_back();
    for (Toutput_file* file : present) file->finish();
    throw;
  }
  for (Toutput_file* file : present) file->finish();
}

void check_can_write(const std::string& filename, Toutput_kind kind) {
  struct stat status = {};
  const bool is_there = !filename.empty() && stat(filename.c_str(), &status) == 0;
  // A folder goes on to the probe, whose opening fails at once. A missing name goes on too, since
  // its folder may refuse a new file.
  if (filename.empty() || (is_there && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))) return;
  if (kind == Toutput_kind::appended) {
    // Destroyed without a commit, so the file under the name keeps its content.
    const Tappending_file probe(filename);
  } else {
    const Treplacing_file probe(filename);
  }
}

}  // namespace nimbar
