#include "foundation/console.h"
#include "foundation/data/dataset.h"
#include "foundation/io/file.h"

namespace nimbar {

void Tdataset::read_from_file(FILE* fp, unsigned type, unsigned max_samples, unsigned dim) {
  clear();
  enforce_ownership();
  while (max_samples == 0 || size() < max_samples) {
    Tsample sample;
    if (sample.read_from_file(fp, type, dim) == SAMPLE_END_OF_FILE) break;
    sample.number = size();
    push_back(std::move(sample));
  }
}

// Every data file is read through here. The probe of the dimension rewinds the file, and merely opening a pipe or a
// device would wait for whoever is at its other end.
void Tdataset::read_from_file(const std::string& filename) {
  check_data_filename(filename);
  require_regular_file(filename, "A data set");
  const unsigned type = get_filetype(filename);
  Tfile file(filename, "r");
  unsigned probed_dim = 0;
  if (type != LSV) Tsample().get_dim_from_file(file.get(), type, probed_dim);
  read_from_file(file.get(), type, 0, probed_dim);
  file.close();
  flush_info(2, "\nLoaded %d samples of dimension %d from file %s", size(), probed_dim, filename.c_str());
}

void Tdataset::write_to_file(FILE* fp, unsigned type, Tdigits digits) const {
  const unsigned largest_dim = dim();
  for (const Tsample* sample : samples) sample->write_to_file(fp, type, largest_dim, digits);
}

void Tdataset::write_to_file(const std::string& filename) const {
  check_data_filename(filename);
  Tfile file(filename, "w");
  flush_info(2, "\nWriting %d samples of dimension %d to file %s", size(), dim(), filename.c_str());
  write_to_file(file.get(), get_filetype(filename));
  file.close();
}

}  // namespace nimbar
