// The flat functions that store and restore a model. To the solution file of the SVM object they add a trailer: the
// configuration of the handle, and the bytes of the caller.

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/io/file.h"
#include "foundation/io/file_types.h"
#include "foundation/io/text_record.h"
#include "interfaces/configuration/config_registry.h"
#include "interfaces/flat/guard.h"
#include "interfaces/flat/handle_registry.h"
#include "interfaces/nimbar_svm.h"

namespace nimbar {

namespace {

// Both parts are absent from a file that a selection has written.
struct Ttrailer {
  std::optional<Tconfig> config;
  std::string caller_data;
};

void write_caller_data(FILE* fp, std::string_view bytes) {
  if (bytes.size() > UINT_MAX) flush_exit(ERROR_IO, "A solution file cannot hold %zu bytes of data.", bytes.size());
  file_write_bytes(fp, std::to_string(bytes.size()) + " \n");
  file_write_bytes(fp, bytes);
  file_write_eol(fp);
}

// Reads piece by piece, so that a length which the file does not back allocates nothing. The bytes end their line, so
// a length that is too small is found.
std::string read_caller_data(FILE* fp) {
  unsigned length = 0;
  file_read(fp, length);
  file_read_line_end(fp);

  std::string bytes;
  while (bytes.size() < length) {
    char piece[BUFSIZ];
    const std::size_t count = std::min(sizeof piece, length - bytes.size());
    check_file_content(std::fread(piece, 1, count, fp) == count, fp);
    bytes.append(piece, count);
  }
  file_read_line_end(fp);
  return bytes;
}

bool only_white_space_is_left(FILE* fp) {
  int c = std::getc(fp);
  while (std::isspace(c)) c = std::getc(fp);
  return std::ungetc(c, fp) == EOF;
}

Ttrailer read_trailer(FILE* fp) {
  if (only_white_space_is_left(fp)) return {};
  Ttrailer trailer;
  trailer.config.emplace().read_from_file(fp);
  trailer.caller_data = read_caller_data(fp);
  check_file_content(only_white_space_is_left(fp), fp);
  return trailer;
}

std::unique_ptr<char[]> array_of(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  auto array = std::make_unique_for_overwrite<char[]>(bytes.size());
  bytes.copy(array.get(), bytes.size());
  return array;
}

void write_solution(int handle, const std::string& filename, std::string_view caller_data) {
  const Tsvm_manager& svm = *getSVMbyCookie(handle);
  if (filename.empty()) return;
  svm.check_solution_can_be_written(filename);

  Treplacing_file file(filename);
  svm.write_decision_function_manager_to_file(file.get());
  getConfig(handle)->write_to_file(file.get());
  write_caller_data(file.get(), caller_data);
  file.commit();
}

// Nothing changes until the whole file has been read and closed, and nothing can fail once the host could see a change.
int read_solution(int handle, const std::string& filename, std::size_t* length, char** data) {
  std::unique_ptr<Tsvm_manager> new_svm = handle <= 0 ? std::make_unique<Tsvm_manager>() : nullptr;
  Tsvm_manager& svm = new_svm ? *new_svm : *getSVMbyCookie(handle);

  require_regular_file(filename, "A solution");
  Tfile file(filename, "r");
  if (new_svm && get_filetype(filename) == SOL) {
    flush_info("Trying to data from file but it is not there\n");
    return -1;
  }
  Tstored_solution solution = svm.read_solution(file.get());
  Ttrailer trailer = read_trailer(file.get());
  file.close();
  std::unique_ptr<char[]> caller_data = data != nullptr ? array_of(trailer.caller_data) : nullptr;

  if (!new_svm && solution.has_samples)
    flush_info(1, "Will now read data from solution into SVM that already has data...\n");
  svm.adopt_solution(std::move(solution));
  if (new_svm) handle = register_SVM(std::move(new_svm), " (created for reading)");
  if (trailer.config) *getConfig(handle) = std::move(*trailer.config);

  if (length != nullptr) *length = trailer.caller_data.size();
  if (data != nullptr) *data = caller_data.release();
  return handle;
}

}  // namespace

}  // namespace nimbar

using namespace nimbar;

void nimbar_svm_write_solution(int handle, const char* filename, size_t length, const unsigned char* data) {
  guarded(__func__, [&] {
    const std::string_view caller_data(reinterpret_cast<const char*>(data), data != nullptr ? length : 0);
    write_solution(handle, required(filename, "a file name"), caller_data);
  });
}

int nimbar_svm_read_solution(int handle, const char* filename, size_t* length, char** data) {
  return guarded(__func__, -1, [&] { return read_solution(handle, required(filename, "a file name"), length, data); });
}
