/*
 * Tells file types by extension and raises an IO error for a name outside the types that a role
 * allows. The checks pass a first and a last type, so they rely on the order of FILE_TYPES.
 */
#include "foundation/io/file_types.h"

#include <array>
#include <string_view>

#include "foundation/console.h"

namespace nimbar {

namespace {

// In the order of FILE_TYPES.
constexpr std::array<std::string_view, FSOL + 1> extensions = {"",     ".nla", ".csv", ".wsv", ".lsv",
                                                               ".uci", ".log", ".aux", ".sol", ".fsol"};

void check_filename(const std::string& filename, unsigned first_type, unsigned last_type, const char* role,
                    const char* allowed) {
  // An unknown type is 0, below every first type passed here, so it is refused as well.
  const unsigned type = get_filetype(filename);
  if (type < first_type || type > last_type)
    flush_exit(ERROR_IO, "%s file '%s' does not have one of the allowed types: %s.", role, filename.c_str(), allowed);
}

}  // namespace

unsigned get_filetype(const std::string& filename) {
  std::string_view name = filename;
  while (name.ends_with(gzip_extension)) name.remove_suffix(gzip_extension.size());
  // Starts past the empty extension, which every name ends with. "x.fsol" does not match ".sol",
  // since the dot is compared too.
  for (unsigned type = NLA; type <= FSOL; type++)
    if (name.ends_with(extensions[type])) return type;
  return UNKNOWN_FILE_TYPE;
}

void check_data_filename(const std::string& filename) {
  check_filename(filename, NLA, UCI, "Data", "'.lsv', '.csv', '.wsv', .uci', or '.nla'");
}

void check_labeled_data_filename(const std::string& filename) {
  check_filename(filename, CSV, UCI, "Labeled data", "'.lsv', '.csv', '.wsv', or '.uci'");
}

void check_unlabeled_data_filename(const std::string& filename) {
  check_filename(filename, NLA, NLA, "Unlabeled data", "'.nla'");
}

void check_log_filename(const std::string& filename) { check_filename(filename, LOG, LOG, "Log", "'.log'"); }

void check_aux_filename(const std::string& filename) { check_filename(filename, AUX, AUX, "Aux", "'.aux'"); }

void check_solution_filename(const std::string& filename) {
  check_filename(filename, SOL, FSOL, "Solution", "'.sol' or '.fsol'");
}

std::string convert_log_to_aux_filename(const std::string& filename) {
  check_log_filename(filename);
  // The check ensures that ".log" is found, and the last one is replaced: "a.log.b.log.gz" gives
  // "a.log.b.aux.gz".
  return std::string(filename).replace(filename.rfind(extensions[LOG]), extensions[LOG].size(), extensions[AUX]);
}

}  // namespace nimbar
