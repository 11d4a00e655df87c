// Trains a model, tests it, stores it, restores it and tests it again.
//
//     example [DATA [SCENARIO]]
//
// Each line of DATA holds a label and then the coordinates, separated by commas. Without it the program makes its own
// data. Every fourth sample is kept back for the test. SCENARIO is MC unless another of docs/scenarios.md is given.

#include <nimbar_svm.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Trows = std::vector<std::vector<double>>;  // each a label and its coordinates
using Tblock = std::unique_ptr<double[]>;        // the number of rows, the number of columns, then row after row

struct Tsamples {
  void add(const std::vector<double>& row) {
    labels.push_back(row[0]);
    coordinates.insert(coordinates.end(), row.begin() + 1, row.end());
  }
  unsigned size() const { return labels.size(); }
  unsigned dim() const { return coordinates.size() / labels.size(); }

  std::vector<double> labels;
  std::vector<double> coordinates;
};

void check(bool succeeded, const char* complaint) {
  if (succeeded) return;
  std::fprintf(stderr, "%s\n", complaint);
  std::exit(EXIT_FAILURE);
}

// Points spread evenly over a square, labelled by the ring around its centre that they lie in.
Trows three_rings() {
  Trows rows;
  for (int i = 0; i < 2000; i++) {
    const double x = std::fmod(i * 0.7548776662, 1.0) - 0.5;
    const double y = std::fmod(i * 0.5698402910, 1.0) - 0.5;
    rows.push_back({std::min(std::floor(4 * std::hypot(x, y)), 2.0), x, y});
  }
  return rows;
}

Trows read_rows(const char* filename) {
  std::ifstream file(filename);
  Trows rows;
  for (std::string line; std::getline(file, line);) {
    std::ranges::replace(line, ',', ' ');
    std::istringstream numbers(line);
    rows.emplace_back(std::istream_iterator<double>(numbers), std::istream_iterator<double>());
    check(numbers.eof() && rows.back().size() > 1 && rows.back().size() == rows[0].size(),
          "A line of data is malformed.");
  }
  check(rows.size() >= 4, "The data file is missing or too short.");
  return rows;
}

std::string take_text(char* text) {
  const std::string copy = text;
  std::free(text);
  return copy;
}

// Calls a flat function with the options that the configuration gives for the stage, and any further arguments.
template <class Tfunction, class... Tfurther>
Tblock run(Tfunction function, int handle, int stage, Tfurther... further) {
  std::istringstream line("example " + take_text(nimbar_svm_get_config_line(handle, stage)));
  std::vector<std::string> words(std::istream_iterator<std::string>(line), {});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());

  Tblock result(function(handle, static_cast<int>(argv.size()), argv.data(), further...));
  check(result != nullptr, "The library has refused the call.");
  return result;
}

// These three scenarios learn one function per weight, and each needs a selection of its own.
void select_functions(int handle, const std::string& scenario) {
  if (!scenario.starts_with("QT") && !scenario.starts_with("EX") && !scenario.starts_with("ROC")) {
    run(nimbar_svm_select, handle, 2);
    return;
  }
  const int weights = std::stoi(take_text(nimbar_svm_get_param(handle, "WEIGHT_STEPS")));
  for (int weight = 1; weight <= weights; weight++) {
    nimbar_svm_set_param(handle, "WEIGHT_NUMBER", std::to_string(weight).c_str());
    run(nimbar_svm_select, handle, 2);
  }
}

// That of the first column of predictions.
double test_error(int handle, const Tsamples& test) {
  double* errors = nullptr;
  run(nimbar_svm_test, handle, 3, test.coordinates.data(), test.size(), test.dim(), test.labels.data(), &errors);
  return Tblock(errors)[2];
}

}  // namespace

int main(int argc, char** argv) {
  const Trows rows = argc > 1 ? read_rows(argv[1]) : three_rings();
  const std::string scenario = argc > 2 ? argv[2] : "MC";
  Tsamples training, test;
  for (size_t i = 0; i < rows.size(); i++) (i % 4 == 3 ? test : training).add(rows[i]);
  std::printf("Training %s on %u samples of dimension %u.\n", scenario.c_str(), training.size(), training.dim());

  const int handle =
      nimbar_svm_init(training.coordinates.data(), training.size(), training.dim(), training.labels.data());
  check(handle > 0, "The library has refused the data.");
  nimbar_svm_set_param(handle, "SCENARIO", scenario.c_str());
  nimbar_svm_set_param(handle, "SCALE", "1");
  run(nimbar_svm_train, handle, 1);
  select_functions(handle, scenario);
  std::printf("Test error on %u samples: %.4f\n", test.size(), test_error(handle, test));

  const auto file = std::filesystem::temp_directory_path() / ("example-" + std::to_string(getpid()) + ".fsol");
  nimbar_svm_write_solution(handle, file.c_str(), 0, nullptr);
  nimbar_svm_clean(handle);
  const int restored = nimbar_svm_read_solution(0, file.c_str(), nullptr, nullptr);
  std::filesystem::remove(file);
  check(restored > 0, "The model was not restored.");
  std::printf("Test error of the restored model: %.4f\n", test_error(restored, test));
  nimbar_svm_clean(restored);
}
