#pragma once

// Every stream is opened here and registered with its name, so that code which holds only the stream can name the file
// in an error and tell its type.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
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
class Tfile_addition;
class Tfile_turn;
enum class Trefusal;

// An output of a run: nothing changes under its name until it is committed, and what fails then, or is ended by a
// signal, leaves the file as it was. The stream is registered under the name. Devices and pipes are written directly.
// An empty name gives a null stream.
class Toutput_file {
 public:
  virtual ~Toutput_file();
  Toutput_file(const Toutput_file&) = delete;
  Toutput_file& operator=(const Toutput_file&) = delete;

  FILE* get() const { return fp; }
  void commit();

 protected:
  explicit Toutput_file(std::string filename) : name(std::move(filename)) {}
  // For devices, pipes and empty names.
  bool is_direct() const { return name.empty() || is_special_file(name); }
  void open_directly(const char* mode);
  void open_aside(FILE* stream);
  // For the destructor of a derived output: the stream goes before what it leads to.
  void drop_stream();
  [[noreturn]] void exit_on_refusal(Trefusal refusal) const;

  std::string name;

 private:
  friend void commit_together(const std::vector<Toutput_file*>& files);
  // The steps of a commit, in this order; none changes the file before `take_place`. `complete` closes the stream
  // and raises an IO error if what was written is not all there.
  void complete();
  virtual void complete_aside() {}
  // Another run of the library may have its turn on the file. False then, without waiting.
  virtual bool take_turn() { return true; }
  virtual void give_up_turn() noexcept {}
  virtual void take_place() {}
  virtual void put_back() noexcept {}
  // Lets go of what the commit has kept for `put_back`.
  virtual void finish() noexcept {}
  // For the check that no two outputs lead to one file; empty for a direct one.
  virtual std::filesystem::path target() const { return {}; }
  virtual bool adds_in_place() const { return false; }

  FILE* fp = nullptr;
};

// Writes a file afresh, beside the old one, whose place it takes on commit in one step.
class Treplacing_file : public Toutput_file {
 public:
  explicit Treplacing_file(const std::string& filename);
  ~Treplacing_file() override;

  // Keeps the turn on the file that it replaces until it has taken its place.
  void keep_turn(std::unique_ptr<Tfile_turn> turn);

 private:
  void complete_aside() override;
  void take_place() override;
  void put_back() noexcept override;
  void finish() noexcept override;
  std::filesystem::path target() const override;

  std::unique_ptr<Ttemporary_file> temporary;
  std::unique_ptr<Tfile_turn> kept_turn;
};

// Adds to the end of a file, which need not exist yet, in place. The addition is kept aside and written on commit in
// one piece, with the turn on the file among the runs of the library, so that runs which add to one file at once each
// keep their addition, and the lines of other writers stay. A commit that fails after the addition takes it back.
class Tappending_file : public Toutput_file {
 public:
  explicit Tappending_file(const std::string& filename);
  ~Tappending_file() override;

 private:
  bool take_turn() override;
  void give_up_turn() noexcept override;
  void take_place() override;
  void put_back() noexcept override;
  void finish() noexcept override;
  std::filesystem::path target() const override;
  bool adds_in_place() const override { return true; }

  std::unique_ptr<Tfile_addition> addition;
};

// Puts the files in place, none before all of them are complete, and none if two of them lead to one file. If one
// cannot take its place, those before it give theirs back, as far as the file system lets the old files be kept
// meanwhile. Turns on the files that are added to are taken all at once, with none held while another is waited for.
// The signals that ask a process to end wait meanwhile, so that a run ended by one leaves the files that belong
// together all old or all new. Null entries are passed over.
void commit_together(const std::vector<Toutput_file*>& files);

// Raises the error that making an output of the name would raise, and changes nothing. Pipes and devices pass
// unopened, since opening one may wait.
enum class Toutput_kind { replaced, appended };
void check_can_write(const std::string& filename, Toutput_kind kind = Toutput_kind::replaced);

}  // namespace nimbar
