// The flat functions that store and restore a model. To the solution file of the SVM object they add a trailer: the
// configuration of the handle, and the bytes of the caller. A file that a selection wrote has none.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/io/file.h"
#include "foundation/io/file_types.h"
#include "interfaces/configuration/config_registry.h"
#include "interfaces/flat/guard.h"
#include "interfaces/flat/handle_registry.h"
#include "interfaces/nimbar_svm.h"

namespace nimbar {

namespace {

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
  svm.write_solution_file(filename, {getConfig(handle)->storable_entries(), std::string(caller_data)});
}

// Nothing changes until the whole file has been read and closed, and nothing can fail once the host could see a change.
int read_solution(int handle, const std::string& filename, std::size_t* length, char** data) {
  std::unique_ptr<Tsvm_manager> new_svm = handle <= 0 ? std::make_unique<Tsvm_manager>() : nullptr;
  Tsvm_manager& svm = new_svm ? *new_svm : *getSVMbyCookie(handle);

  require_regular_file(filename, "A solution");
  Tfile file(filename, "r");
  if (new_svm && get_filetype(filename) == SOL)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to data from file but it is not there");
  Tstored_solution solution = svm.read_solution(file.get());
  file.close();
  std::optional<Tsolution_trailer> trailer = std::move(solution.trailer);
  const std::size_t caller_length = trailer ? trailer->caller_data.size() : 0;
  std::unique_ptr<char[]> caller_data = data != nullptr && trailer ? array_of(trailer->caller_data) : nullptr;

  if (!new_svm && solution.has_samples)
    flush_info(1, "Will now read data from solution into SVM that already has data...\n");
  std::optional<Tconfig> config;
  if (trailer) config.emplace(std::move(trailer->configuration));
  static_assert(std::is_nothrow_move_assignable_v<Tconfig>);
  if (new_svm) {
    // A new object is seen only once it has a handle.
    new_svm->adopt_solution(std::move(solution));
    handle = register_SVM(std::move(new_svm), " (created for reading)");
    if (config) *getConfig(handle) = std::move(*config);
  } else {
    Tconfig* const configuration = config ? getConfig(handle) : nullptr;
    svm.adopt_solution(std::move(solution));
    if (configuration != nullptr) *configuration = std::move(*config);
  }

  if (length != nullptr) *length = caller_length;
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
