// Reading run files, whose numbers go into the millions: the support vectors of a decision function, and the samples
// that a full solution file carries.

#include <unistd.h>
#include <filesystem>
#include <random>
#include <string>

#include "foundation/io/file.h"
#include "kernel/records/svm_decision_function.h"
#include "measuring.h"
#include "rows.h"

namespace nimbar::bench {

namespace {

// A file of its own in the temporary folder, removed at the end.
class Tscratch_file {
 public:
  Tscratch_file()
      : name((std::filesystem::temp_directory_path() / ("nimbar-bench-" + std::to_string(getpid()))).string()) {}
  ~Tscratch_file() { std::filesystem::remove(name); }
  Tscratch_file(const Tscratch_file&) = delete;
  Tscratch_file& operator=(const Tscratch_file&) = delete;

  const std::string name;
};

template <class Twrite, class Tread>
double nanoseconds_per_number(const Toptions& options, std::size_t numbers, Twrite write, Tread read) {
  const Tscratch_file file;
  Tfile written(file.name, "w");
  write(written.get());
  written.close();
  const Tfigures seconds = medians(options.repetitions, [&] {
    Tfile reading(file.name, "r");
    return Tfigures{seconds_of([&] { read(reading.get()); })};
  });
  return 1e9 * seconds[0] / static_cast<double>(numbers);
}

Tsvm_decision_function function_of_size(unsigned size) {
  std::mt19937_64 engine(1);
  std::uniform_real_distribution<double> coefficients(-1.0, 1.0);
  Tsvm_decision_function function;
  function.resize(size);
  for (unsigned j = 0; j < size; j++) {
    function.sample_number[j] = j;
    function.coefficient[j] = coefficients(engine);
  }
  return function;
}

// As the lines of a full solution file: a label and 10 coordinates with all their digits.
Tdataset samples_of_size(unsigned size) { return class_samples(size, 2).dataset(); }

}  // namespace

void measure_reading(const Toptions& options) {
  const Tsvm_decision_function function = function_of_size(options.sized(1000000));
  report("support vectors, per entry",
         nanoseconds_per_number(
             options, function.size(), [&](FILE* fp) { function.write_to_file(fp); },
             [](FILE* fp) { Tsvm_decision_function().read_from_file(fp); }),
         "ns");

  const Tdataset samples = samples_of_size(options.sized(100000));
  const unsigned dim = samples.dim();
  const std::size_t numbers = std::size_t{samples.size()} * (dim + 1);
  report("samples with all digits, per number",
         nanoseconds_per_number(
             options, numbers,
             [&](FILE* fp) {
               for (unsigned i = 0; i < samples.size(); i++) samples[i].write_to_file(fp, CSV, dim, Tdigits::exact);
             },
             [&](FILE* fp) {
               unsigned read_dim = dim;
               for (unsigned i = 0; i < samples.size(); i++)
                 Tsample().read_from_file(fp, CSV, read_dim, Tdigits::exact);
             }),
         "ns");
}

}  // namespace nimbar::bench
