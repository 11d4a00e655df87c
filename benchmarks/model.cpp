/*
 * Drives the library through its flat C functions, as a host program would, and turns their
 * refusals into exceptions. A Tmodel owns one handle from its constructor to its destructor. Each
 * stage fetches its configuration line from the library, splits it into words and passes them back
 * as an argument vector; selection builds on a training before it.
 */
#include "model.h"

#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "interfaces/flat/handle_registry.h"
#include "interfaces/nimbar_svm.h"

namespace nimbar::bench {

namespace {

using Tblock = std::unique_ptr<double[]>;

template <class Tfunction, class... Tfurther>
void run(Tfunction function, int handle, int stage, Tfurther... further) {
  char* options = nimbar_svm_get_config_line(handle, stage);
  if (options == nullptr) throw std::runtime_error("The library has refused the keys.");
  std::istringstream line(std::string("bench ") + options);
  std::free(options);
  std::vector<std::string> words(std::istream_iterator<std::string>(line), {});
  std::vector<char*> argv;
  // These pointers lead into words, which therefore must not change until the call is over.
  for (std::string& word : words) argv.push_back(word.data());

  // The returned block is freed at once, as only null or not null matters here.
  if (!Tblock(function(handle, static_cast<int>(argv.size()), argv.data(), further...)))
    throw std::runtime_error("The library has refused the call.");
}

}  // namespace

Tmodel::Tmodel(const Tsamples& training, const char* scenario, const Tkeys& keys)
    : handle(nimbar_svm_init(training.coordinates.data(), training.size(), training.dim, training.labels.data())) {
  nimbar_svm_set_param(handle, "SCENARIO", scenario);
  nimbar_svm_set_param(handle, "THREADS", "1");
  // Set after the defaults, so that a key of the caller replaces them.
  for (const auto& [key, value] : keys) nimbar_svm_set_param(handle, key.c_str(), value.c_str());
}

Tmodel::~Tmodel() { nimbar_svm_clean(handle); }

void Tmodel::train() const { run(nimbar_svm_train, handle, 1); }

void Tmodel::train_and_select() const {
  train();
  run(nimbar_svm_select, handle, 2);
}

double Tmodel::test(const Tsamples& samples, unsigned threads) const {
  nimbar_svm_set_param(handle, "THREADS", std::to_string(threads).c_str());
  double* errors = nullptr;
  run(nimbar_svm_test, handle, 3, samples.coordinates.data(), samples.size(), samples.dim, samples.labels.data(),
      &errors);
  // The value is copied out before the temporary owner frees the block.
  return Tblock(errors)[2];
}

const Tsvm_manager& Tmodel::inside() const { return *getSVMbyCookie(handle); }

}  // namespace nimbar::bench
