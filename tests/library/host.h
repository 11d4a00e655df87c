/*
 * Draws reproducible labelled samples and wraps the library's C interface, so that a test works
 * with vectors, strings and exceptions. A Tmodel holds one handle from construction to
 * destruction. Its training, selection and test calls fetch the option line of their stage, append
 * the caller's options, and turn the returned block into rows. Blocks and texts that the library
 * hands out are released here once they are copied.
 */
#pragma once

// A host of the shared library, and data for it to learn from.

#include <nimbar_svm.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/arguments.h"

namespace nimbar::test {

// Points of the unit square.
struct Tsamples {
  unsigned size() const { return coordinates.size() / 2; }

  std::vector<double> coordinates;
  std::vector<double> labels;
};

// Labelled by label_of(x, y, noise), with standard normal noise.
template <class Tlabel_of>
Tsamples samples_of(Tlabel_of label_of, unsigned size, unsigned seed = 1) {
  std::mt19937 generator(seed);
  std::normal_distribution noise;
  Tsamples samples;
  for (unsigned i = 0; i < size; i++) {
    // Two declarators, so x is drawn before y. The noise is drawn for labels that ignore it too,
    // so one seed gives the same points under each labelling.
    const double x = generator() / 0x1p32, y = generator() / 0x1p32;
    samples.coordinates.insert(samples.coordinates.end(), {x, y});
    samples.labels.push_back(label_of(x, y, noise(generator)));
  }
  return samples;
}

inline double three_regions(double x, double y, double) { return x < 0.33 ? 2 : y < 0.5 ? 5 : 7; }
inline double two_halves(double x, double y, double) { return x > y ? 1 : -1; }
inline double noisy_wave(double x, double, double noise) { return 0.5 * std::sin(6 * x) + 0.1 * noise; }

// Takes over a result block, and gives its rows.
using Trows = std::vector<std::vector<double>>;
inline Trows rows_of(double* block) {
  const std::unique_ptr<double[]> owner(block);
  if (block == nullptr) throw std::runtime_error("the call has failed");
  Trows rows;
  // The block starts with its numbers of rows and columns, and the values follow row by row. With
  // {2, 3, ...} the rows begin at indices 2 and 5. Without rows the loop ends before it asks for
  // rows.back().
  for (const double* row = block + 2; rows.size() < block[0]; row += rows.back().size())
    rows.emplace_back(row, row + static_cast<int>(block[1]));
  return rows;
}

// The temporary owner lives until the string has been made from the text, and frees it then.
inline std::string text_of(char* text) { return std::unique_ptr<char, void (*)(void*)>(text, std::free).get(); }

using Tkeys = std::vector<std::pair<std::string, std::string>>;
inline const Tkeys small_grid = {{"GAMMA_STEPS", "3"}, {"LAMBDA_STEPS", "2"}, {"FOLDS", "2"}};

// Owns a handle, and calls the library with the option lines of its configuration and any further options.
class Tmodel {
 public:
  struct Ttest_result {
    Trows predictions;
    Trows errors;
  };

  explicit Tmodel(int issued) : handle(issued) {}
  // Samples without labels give a handle without labels.
  Tmodel(const Tsamples& data, const std::string& scenario, const Tkeys& keys = small_grid)
      : handle(nimbar_svm_init(data.coordinates.data(), data.size(), 2, labels_of(data))) {
    set("SCENARIO", scenario);
    set("THREADS", "1");
    // Set last, so that an entry of `keys` can replace the scenario or the thread number above.
    for (const auto& [key, value] : keys) set(key, value);
  }
  // A copy would clean the same handle a second time.
  Tmodel(const Tmodel&) = delete;
  ~Tmodel() { nimbar_svm_clean(handle); }

  void set(const std::string& key, const std::string& value) const {
    nimbar_svm_set_param(handle, key.c_str(), value.c_str());
  }
  std::string get(const std::string& key) const { return text_of(nimbar_svm_get_param(handle, key.c_str())); }
  std::string line(int stage) const { return text_of(nimbar_svm_get_config_line(handle, stage)); }

  Trows train(const std::string& options = "") const { return call(nimbar_svm_train, 1, options); }
  Trows select(const std::string& options = "") const { return call(nimbar_svm_select, 2, options); }
  void learn() const {
    train();
    select();
  }

  Ttest_result test(const Tsamples& data, const std::string& options = "") const {
    // Stays null unless the library fills it in, and rows_of then throws.
    double* errors = nullptr;
    Trows predictions =
        call(nimbar_svm_test, 3, options, data.coordinates.data(), data.size(), 2, labels_of(data), &errors);
    return {std::move(predictions), rows_of(errors)};
  }

  const int handle;

 private:
  static const double* labels_of(const Tsamples& data) { return data.labels.empty() ? nullptr : data.labels.data(); }

  template <class Tfunction, class... Tfurther>
  Trows call(Tfunction function, int stage, const std::string& options, Tfurther... further) const {
    // The line is fetched anew for each call, so a set() in between takes effect. `words` has to
    // outlive the call, which reads its argv.
    Targuments words(line(stage) + " " + options);
    return rows_of(function(handle, words.argc(), words.argv(), further...));
  }
};

}  // namespace nimbar::test
