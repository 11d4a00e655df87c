// A digit for the labels of the data, one for the type of the file, then a solution file. The restored model is tested
// under every kind of vote, inspected and written.

#include <iterator>
#include <memory>

#include "harness.h"
#include "models.h"

namespace nimbar::fuzz {

namespace {

constexpr const char* filenames[] = {"model.sol", "model.fsol"};

void read_solution(const test::Tmodel& model, const char* filename) {
  std::size_t length = 0;
  char* data = nullptr;
  if (nimbar_svm_read_solution(model.handle, filename, &length, &data) < 0) throw std::runtime_error("refused");
  const std::unique_ptr<char[]> owner(data);
  require((length == 0) == (data == nullptr), "the caller's bytes come with their length");
}

// The stored keys may spoil the option line, and need not suit the data.
bool passes_a_test(const test::Tmodel& model, const test::Tsamples& samples) {
  succeeds([&] { model.line(1), model.line(2), model.line(3); });
  bool has_passed = false;
  for (const std::string options : {"-v 1 0 -L 0", "-v 1 1 -L 4 -d 2", "-v 0 2 1 -L 1"})
    has_passed |= succeeds([&] {
      test::Targuments words("-T 1 " + options);
      double* errors = nullptr;
      const test::Trows predictions =
          test::rows_of(nimbar_svm_test(model.handle, words.argc(), words.argv(), samples.coordinates.data(),
                                        samples.size(), 2, samples.labels.data(), &errors));
      require(predictions.size() == samples.size(), "every sample has its predictions");
      require(test::rows_of(errors).size() == predictions[0].size(), "every column of predictions has its errors");
    });
  return has_passed;
}

}  // namespace

std::vector<std::string> seeds() {
  std::vector<std::string> all;
  for (const auto& [labels, scenario, keys] : recipes()) {
    const test::Tmodel model(training_samples(labels), scenario, keys);
    model.learn();
    for (unsigned type = 0; type < std::size(filenames); type++) {
      const unsigned char caller_data[] = {'a', 0, '\n'};
      nimbar_svm_write_solution(model.handle, filenames[type], sizeof caller_data, caller_data);
      const std::string file = read_file(filenames[type]);
      const std::string choices = std::to_string(labels) + std::to_string(type);
      // Most seeds end before the configuration, which would draw the mutations away from the model.
      const std::size_t first_key = file.find("\n\"ADAPTIVE_SEARCH\"");
      all.push_back(choices + file.substr(0, all.size() < 2 ? file.npos : file.rfind('\n', first_key - 1) + 1));
    }
  }
  return all;
}

bool run(std::string_view input) {
  const unsigned labels = take_choice(input, LABEL_KINDS_MAX);
  const char* filename = filenames[take_choice(input, std::size(filenames))];
  write_file(filename, input);

  const test::Tsamples& data = training_samples(labels);
  const test::Tmodel model(nimbar_svm_init(data.coordinates.data(), data.size(), 2, data.labels.data()));
  if (!succeeds([&] { read_solution(model, filename); })) return false;

  nimbar_svm_get_cover(model.handle, 1);
  nimbar_svm_get_solution(model.handle, 1, 1, 1);
  nimbar_svm_write_solution(model.handle, "discarded.fsol", 0, nullptr);
  return passes_a_test(model, test_samples(labels));
}

}  // namespace nimbar::fuzz
