// A digit for the labels of the data, then lines: further options for training, for selection and for testing, and
// any number of "KEY value". The model goes through the three stages and through a solution file.

#include <algorithm>

#include "harness.h"
#include "interfaces/parsers/test_parser.h"
#include "interfaces/parsers/train_parser.h"
#include "models.h"

namespace nimbar::fuzz {

namespace {

constexpr double most_solves = 60;
constexpr unsigned largest_resample = 40;
constexpr double largest_C = 1e5;

template <class Tparser, class... Tcontrol>
bool parses(const std::string& line, Tparser& parser, Tcontrol&... control) {
  test::Targuments words(line);
  parser.setup(words.argc(), words.argv());
  return succeeds([&] { parser.parse(control..., /*read_filenames=*/false); });
}

// The steps that a solve takes grow with C, which is about 1 / lambda.
bool is_regularised(const Tgrid_control& grid) {
  const auto is_modest = [&](double value) { return (grid.interpret_as_C ? value : 1.0 / value) <= largest_C; };
  return std::ranges::all_of(grid.lambda_list, is_modest) && is_modest(grid.min_lambda_unscaled) &&
         is_modest(grid.max_lambda);
}

// Options may rightly ask for days of work, or for a seed from the clock, with which no fault could be repeated.
bool is_modest_training(const std::string& line) {
  Tcommand_line_parser_svm_train parser;
  Ttrain_control control;
  if (!parses(line, parser, control)) return true;

  const Tgrid_control& grid = control.grid_control;
  const Tworking_set_control& cells = control.working_set_control;
  double solves = 1.0;
  for (const unsigned factor : {grid.gammas(), grid.lambdas(), grid.weights(), cells.number_of_tasks,
                                cells.number_of_cells, cells.number_of_covers, control.fold_control.number_of_folds})
    solves *= std::max(factor, 1U);
  return solves <= most_solves && is_regularised(grid) && cells.bootstrap_size <= largest_resample &&
         cells.random_seed >= 0;
}

bool is_modest_test(const std::string& line) {
  Tcommand_line_parser_svm_test parser;
  if (!parses(line, parser)) return true;
  const int threads = parser.test_control.parallel_control.threads;
  return threads == 1 || threads == 2;
}

void store_and_restore(const test::Tmodel& model) {
  constexpr const char* filename = "model.fsol";
  write_file(filename, "");
  nimbar_svm_write_solution(model.handle, filename, 0, nullptr);
  if (read_file(filename).empty()) return;
  const test::Tmodel restored(nimbar_svm_read_solution(0, filename, nullptr, nullptr));
  require(restored.handle > 0, "a solution that was written can be read");
}

}  // namespace

// Each recipe comes as keys, and as the option lines that these stand for.
std::vector<std::string> seeds() {
  std::vector<std::string> all;
  for (const auto& [labels, scenario, keys] : recipes()) {
    std::string as_keys = std::to_string(labels) + "\n\n\nSCENARIO " + scenario + "\n";
    for (const auto& [key, value] : keys) as_keys += key + " " + value + "\n";
    all.push_back(as_keys);

    const test::Tmodel model(training_samples(labels), scenario, keys);
    all.push_back(std::to_string(labels) + model.line(1) + "\n" + model.line(2) + "\n" + model.line(3) + "\n");
  }
  return all;
}

bool run(std::string_view input) {
  const unsigned labels = take_choice(input, LABEL_KINDS_MAX);
  const std::string train_options = take_until(input, '\n');
  const std::string select_options = take_until(input, '\n');
  const std::string test_options = take_until(input, '\n');

  const test::Tsamples& data = training_samples(labels);
  const test::Tmodel model(nimbar_svm_init(data.coordinates.data(), data.size(), 2, data.labels.data()));
  model.set("THREADS", "1");
  while (!input.empty()) {
    const std::string line = take_until(input, '\n');
    std::string_view value = line;
    const std::string key = take_until(value, ' ');
    model.set(key, std::string(value));
  }

  if (!is_modest_training(model.line(1) + " " + train_options)) return false;
  if (!succeeds([&] { model.train(train_options), model.select(select_options); })) return false;
  store_and_restore(model);
  return is_modest_test(model.line(3) + " " + test_options) &&
         succeeds([&] { model.test(test_samples(labels), test_options); });
}

}  // namespace nimbar::fuzz
