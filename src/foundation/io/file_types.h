#pragma once

// The type of a file is told by its name alone. A trailing ".gz" is looked through.

#include <string>
#include <string_view>

namespace nimbar {

enum FILE_TYPES : unsigned {
  UNKNOWN_FILE_TYPE,
  NLA,  // dense data without labels
  CSV,  // dense data, label first
  WSV,  // dense data, label first, weight last
  LSV,  // sparse data
  UCI,  // dense data, label last
  LOG,
  AUX,
  SOL,
  FSOL  // a solution together with its training samples
};

constexpr bool is_dense_data_type(unsigned type) { return type == NLA || type == CSV || type == WSV || type == UCI; }

inline constexpr std::string_view gzip_extension = ".gz";

unsigned get_filetype(const std::string& filename);

// Each raises an IO error unless the name has a type that fits the role.
void check_data_filename(const std::string& filename);
void check_labeled_data_filename(const std::string& filename);
void check_unlabeled_data_filename(const std::string& filename);
void check_log_filename(const std::string& filename);
void check_aux_filename(const std::string& filename);
void check_solution_filename(const std::string& filename);

// "run.log" gives "run.aux", and "run.log.gz" gives "run.aux.gz".
std::string convert_log_to_aux_filename(const std::string& filename);

}  // namespace nimbar
