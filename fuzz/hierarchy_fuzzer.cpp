// A digit for the kernel option, then the file of a hierarchical kernel. A model is trained and tested with it.

#include <cmath>
#include <iterator>

#include "harness.h"
#include "kernel/settings/kernel_control.h"
#include "models.h"

namespace nimbar::fuzz {

namespace {

constexpr const char* filename = "input.txt";
// Values for the key KERNEL. The file name inside them must agree with the constant above, or the
// kernel would not read the input.
constexpr const char* kernels[] = {"2 input.txt", "3 input.txt 0 0 0 0", "3 input.txt 2 1 2 1 3 3",
                                   "2 input.txt 3 1 3 3"};

// Through the flat functions the kernel meets only dense samples.
void convert_sparse_samples() {
  Tkernel_control control{.hierarchical_kernel_info_read_filename = filename};
  control.read_hierarchical_kernel_info_from_file();

  Tdataset sparse;
  sparse.enforce_ownership();
  // One point has zeros among its coordinates and the other is shorter, so the two sparse samples
  // differ in length as well as in content.
  for (const std::vector<double>& point : {std::vector{0.0, 1.0, 0.0, 2.0}, {0.5}})
    sparse.push_back(Tsample(Tsample(point, 1.0), LSV));
  std::vector<Tdataset> nodes;
  control.convert_to_hierarchical_data_set(sparse, nodes);
  hierarchical_pre_kernel_function(control.get_hierarchical_weight_square_sum(), control.hierarchical_weights, nodes[0],
                                   nodes[1]);
}

// A single gamma, a single lambda and two folds keep each input quick. A row without predictions
// makes at() throw std::out_of_range, which succeeds() does not catch, so it ends the fuzzing too.
void learn_and_test(const char* kernel) {
  const test::Tmodel model(training_samples(REAL_LABELS), "LS",
                           {{"GAMMAS", "1"}, {"LAMBDAS", "0.01"}, {"FOLDS", "2"}, {"KERNEL", kernel}});
  model.learn();
  for (const std::vector<double>& row : model.test(test_samples(REAL_LABELS)).predictions)
    require(std::isfinite(row.at(0)), "predictions are finite");
}

}  // namespace

std::vector<std::string> seeds() {
  std::vector<std::string> all;
  for (unsigned kernel = 0; kernel < std::size(kernels); kernel++) {
    // Each kernel is paired with a hierarchy of its own size, from one node for the first to four
    // for the last.
    write_hierarchy(filename, kernel + 1);
    all.push_back(std::to_string(kernel) + read_file(filename));
  }
  return all;
}

bool run(std::string_view input) {
  const char* kernel = kernels[take_choice(input, std::size(kernels))];
  write_file(filename, input);
  // The file has to be written before this, as both steps open it by name. If the conversion
  // refuses it, no model is trained.
  return succeeds(convert_sparse_samples) && succeeds([&] { learn_and_test(kernel); });
}

}  // namespace nimbar::fuzz
