#pragma once

// Every stream is opened here and registered with its name, so that code which holds only the stream can name the file
// in an error and tell its type.

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/operating_system.h"

namespace nimbar {

enum FILE_ERROR_TYPES : int { FILE_CORRUPTED = 4, FILE_INDICES_NOT_INCREASING, FILE_TYPE_NOT_COVERED };

bool file_exists(const std::string& filename);
// A folder, a device or a pipe. Merely opening one of the last two may wait for ever.
bool is_special_file(const std::string& filename);
// For files that the library must not wait for: raises an IO error for a special file, and says that `user` needs a
// regular one. A name that nothing has yet passes.
void require_regular_file(const std::string& filename, const char* user);

// An empty name gives a null stream. A name that ends in ".gz" is read through gzip and written as it is.
FILE* open_file(const std::string& filename, const char* mode);
// Raises an IO error if output could not be written, or if the compressed file turns out to be damaged.
void close_file(FILE* fp);
std::string get_filename_of_fp(FILE* fp);

// Raise the IO error of a FILE_ERROR_TYPES code, and return for any other code.
void exit_on_file_error(int code, const std::string& filename);
void exit_on_file_error(int code, FILE* fp);
[[noreturn]] void exit_on_write_error(FILE* fp);

// Raises the corrupted-file error. At the display level of file details, it first says which reader refused the file,
// and how far the stream had come.
[[noreturn]] void refuse_file_content(FILE* fp, const char* function, unsigned line);

// For readers: a corrupted file unless what was read is `sound`. The place is that of the call.
inline void check_file_content(bool sound, FILE* fp, const char* function = __builtin_FUNCTION(),
                               unsigned line = __builtin_LINE()) {
  if (!sound) refuse_file_content(fp, function, line);
}

// Owns an open stream. Work on a file ends with `close`, which reports what only shows at the end; the destructor is
// for the path of an error, and closes without a word.
class Tfile {
 public:
  Tfile() = default;
  Tfile(const std::string& filename, const char* mode) : fp(open_file(filename, mode)) {}
  Tfile(Tfile&& other) noexcept;
  Tfile& operator=(Tfile&& other) noexcept;
  ~Tfile();

  FILE* get() const { return fp; }
  void close();

 private:
  FILE* fp = nullptr;
};

class Ttemporary_file;

// Writes a file without putting the old one at risk: the stream, registered under the final name, leads to a temporary
// file that takes the old one's place in `commit`. Without `commit` nothing changes under the name, even if the process
// is killed. One that appends starts as a copy of the old file. Devices and pipes cannot be replaced, and are written
// directly. An empty name gives a null stream.
class Treplacing_file {
 public:
  enum Tstart { afresh, appending };

  explicit Treplacing_file(const std::string& filename, Tstart start = afresh);
  ~Treplacing_file();
  Treplacing_file(const Treplacing_file&) = delete;
  Treplacing_file& operator=(const Treplacing_file&) = delete;

  FILE* get() const { return fp; }
  void commit();

 private:
  friend void commit_together(const std::vector<Treplacing_file*>& files);
  // Closes the stream and brings the file to the disk. Raises an IO error if what was written is not all there.
  void complete();
  // Takes the place of the old file, which `put_back` can bring back.
  void take_place();
  void put_back() noexcept;

  std::string name;
  std::unique_ptr<Ttemporary_file> temporary;
  FILE* fp = nullptr;
};

// Puts the files in place, none before all of them are complete, and none if two of them have one name. If one cannot
// take its place, those before it give theirs back, as far as the file system lets the old files be kept under names of
// their own meanwhile. The signals that ask a process to end wait meanwhile, so that a run ended by one leaves the
// files that belong together all old or all new. Null entries are passed over.
void commit_together(const std::vector<Treplacing_file*>& files);

// Raises the error that opening the file for writing or appending would raise, and changes nothing. Pipes and devices
// pass unopened, since opening one may wait.
void check_can_write(const std::string& filename, Treplacing_file::Tstart start = Treplacing_file::afresh);

}  // namespace nimbar
