// A digit for the labels of the data and one for the way to select; then, parted by form feeds, an auxiliary file, a
// train log and perhaps a train solution file. What is selected from them is tested.

#include <iterator>
#include <sstream>

#include "harness.h"
#include "interfaces/parsers/train_parser.h"
#include "models.h"
#include "prediction/svm_manager.h"

namespace nimbar::fuzz {

namespace {

// The second digit of the input picks an entry. Both digits that seeds() writes there, 0 and 1,
// stand for selections from weight 1, on each fold and on the entire set. The third entry names no
// weight and no constraint, which a selection refuses for a grid of two or more weights.
const Tselect_control selections[] = {{.weight_number = 1},
                                      {.select_method = SELECT_ON_ENTIRE_TRAIN_SET, .weight_number = 1},
                                      {},
                                      {.npl = true, .npl_constraint = 0.3},
                                      {.select_method = SELECT_ON_ENTIRE_TRAIN_SET, .npl = true, .weight_number = 1}};

// The result lies in files, which seeds() reads right after the call. The samples reach the
// manager from memory through dataset_of.
void train_to_files(const Trecipe& recipe) {
  const test::Tmodel model(training_samples(recipe.labels), recipe.scenario, recipe.keys);
  test::Targuments words(model.line(1) + " data.csv run.log summary.log run.sol");
  Tcommand_line_parser_svm_train parser;
  Ttrain_control control{.scale_data = model.get("SCALE") == "1"};
  parser.setup(words.argc(), words.argv());
  parser.parse(control, true);

  Tsvm_manager svm;
  Tsvm_full_train_info info;
  svm.load(dataset_of(training_samples(recipe.labels)));
  svm.train(control, info);
}

// The times would make the seeds differ from run to run.
std::string without_times(std::string_view log) {
  std::string result;
  while (!log.empty()) {
    std::istringstream line(take_until(log, '\n'));
    unsigned column = 1;
    // Columns count from 1, and those from 11 to 22 become 0 instead of vanishing, so that later
    // values keep their position: of 23 values, 1 to 10 and 23 survive. An empty line stays an
    // empty line.
    for (std::string value; line >> value; column++) result += column >= 11 && column <= 22 ? "0 " : value + " ";
    result += "\n";
  }
  return result;
}

}  // namespace

std::vector<std::string> seeds() {
  std::vector<std::string> all;
  for (const Trecipe& recipe : recipes()) {
    train_to_files(recipe);
    // The number of seeds so far sets the variant: the sixth, made when there are 5, gets the
    // digit 1 and a solution file, the third gets 0 and none.
    const std::string choices = std::to_string(recipe.labels) + std::to_string(all.size() % 2);
    const std::string solutions = all.size() % 5 == 0 ? read_file("run.sol") : "";
    all.push_back(choices + read_file("run.aux") + '\f' + without_times(read_file("run.log")) + '\f' + solutions);
  }
  return all;
}

bool run(std::string_view input) {
  // The parts have to be taken in the order in which seeds() joins them, as each call continues
  // where the last one stopped.
  const unsigned labels = take_choice(input, LABEL_KINDS_MAX);
  Tselect_control control = selections[take_choice(input, std::size(selections))];
  control.store_decision_functions_internally = true;
  write_file(control.aux_filename = "run.aux", take_until(input, '\f'));
  write_file(control.log_train_filename = "run.log", take_until(input, '\f'));
  // What follows the second form feed is the solution file. If nothing does, the control keeps its
  // default name for it.
  if (!input.empty()) write_file(control.sol_train_filename = "run.sol", input);

  return succeeds([&] {
    Tsvm_manager svm;
    Tsvm_full_train_info select_info;
    Tsvm_full_test_info test_info;
    svm.load(dataset_of(training_samples(labels)));
    svm.select(control, select_info);
    Ttest_control test_control{.loss_control = {.type = LEAST_SQUARES_LOSS}, .parallel_control = {.threads = 1}};
    test_control.vote_control.scenario = labels == REAL_LABELS ? VOTE_REGRESSION : VOTE_CLASSIFICATION;
    test_control.vote_control.use_weights_from_training = false;
    svm.test(dataset_of(test_samples(labels)), test_control, test_info);
  });
}

}  // namespace nimbar::fuzz
