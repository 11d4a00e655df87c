#pragma once

// Every stream is opened here and registered with its name, so that code which holds only the stream can name the file
// in an error and tell its type.

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/operating_system.h"

namespace nimbar {

enum FILE_ERROR_TYPES : int { FILE_CORRUPTED = 4, FILE_INDICES_NOT_INCREASING, FILE_TYPE_NOT_COVERED };

bool file_exists(const std::string& filename);
// A folder, a device or a pipe. Merely opening one of the last two may wait for ever.
bool is_special_file(const std::string& filename);
// For files that the library must not wait for: raises an IO error for a special file, and says that `user` needs a
// regular one. A name that nothing has yet passes.
void require_regular_file(const std::string& filename, const char* user);
void remove_file(const std::string& filename);  // a missing file is no error

// An empty name gives a null stream. A name that ends in ".gz" is read through gzip and written as it is.
FILE* open_file(const std::string& filename, const char* mode);
// Raises an IO error if output could not be written, or if the compressed file turns out to be damaged.
void close_file(FILE* fp);
std::string get_filename_of_fp(FILE* fp);

// Raise the IO error of a FILE_ERROR_TYPES code, and return for any other code.
void exit_on_file_error(int code, const std::string& filename);
void exit_on_file_error(int code, FILE* fp);
[[noreturn]] void exit_on_write_error(FILE* fp);

// For readers: a corrupted file unless what was read is `sound`.
inline void check_file_content(bool sound, FILE* fp) {
  if (!sound) exit_on_file_error(FILE_CORRUPTED, fp);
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
// file that takes the old one's place in `commit`. Without `commit` nothing changes on the disk. Devices and
// pipes cannot be replaced, and are written directly.
class Treplacing_file {
 public:
  explicit Treplacing_file(const std::string& filename);
  ~Treplacing_file();
  Treplacing_file(const Treplacing_file&) = delete;
  Treplacing_file& operator=(const Treplacing_file&) = delete;

  FILE* get() const { return fp; }
  void commit();

 private:
  std::unique_ptr<Ttemporary_file> temporary;
  FILE* fp = nullptr;
};

// Appends to a file so that the addition can be taken back: unless it is kept, the destructor cuts the file back to
// the length that it had, or removes it if it was new. `close` reports what only shows at the end, and the addition
// can still be taken back after it. A device or a pipe takes the bytes as they come and gives none back. An empty name
// gives a null stream.
class Tappending_file {
 public:
  explicit Tappending_file(const std::string& filename);
  ~Tappending_file();
  Tappending_file(const Tappending_file&) = delete;
  Tappending_file& operator=(const Tappending_file&) = delete;

  FILE* get() const { return fp; }
  void close();
  void keep() noexcept { kept = true; }

 private:
  void take_back() noexcept;

  std::string name;
  FILE* fp = nullptr;
  Tdescriptor file;     // outlives the stream, to cut the file back
  std::string created;  // the file that was made for the stream, where a link led; empty if it was there
  bool is_new = false;
  bool is_regular = false;
  off_t old_size = 0;
  bool kept = false;
};

// Raises the error that opening the file for appending would raise, and changes nothing. Pipes and devices pass
// unopened, since opening one may wait.
void check_can_append(const std::string& filename);

}  // namespace nimbar
