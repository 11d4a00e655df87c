// A digit for the type, then a data file. What is read is written and read again, and a small set is learnt from.

#include <iterator>

#include "harness.h"
#include "models.h"
#include "prediction/svm_manager.h"

namespace nimbar::fuzz {

namespace {

// The leading digit of an input indexes this list. Reading and writing are given nothing but the
// name, so the extension alone tells the library which format is meant.
constexpr const char* filenames[] = {"data.csv", "data.uci", "data.wsv", "data.nla", "data.lsv"};
constexpr unsigned largest_set_to_learn_from = 12;

// One gamma, one lambda and two folds keep the work small. Regression with least squares is used
// whatever the labels look like, and the fixed seeds make a run repeatable.
void learn_from(const Tdataset& data) {
  Ttrain_control control{.store_logs_internally = true};
  control.grid_control.gamma_steps = control.grid_control.lambda_steps = 1;
  control.fold_control = {.number_of_folds = 2, .random_seed = 1};
  control.working_set_control = {.classification = false, .random_seed = 1};
  control.solver_control.solver_type = SVM_LS_2D;
  control.solver_control.loss_control.type = LEAST_SQUARES_LOSS;

  Tsvm_manager svm;
  Tsvm_full_train_info train_info;
  Tsvm_full_test_info test_info;
  svm.load(data);
  svm.train(control, train_info);
  // Selection works from the logs that training has kept in memory, which is why the control above
  // asks for them. The test then needs the decision functions stored here.
  svm.select({.use_stored_logs = true, .store_decision_functions_internally = true}, train_info);
  svm.test(data,
           {.vote_control = {.scenario = VOTE_REGRESSION},
            .loss_control = {.type = LEAST_SQUARES_LOSS},
            .parallel_control = {.threads = 1}},
           test_info);
}

}  // namespace

std::vector<std::string> seeds() {
  // A hand-written csv file, chosen by the digit 0: quoted names, semicolons, carriage returns, an
  // explicit plus sign and a hexadecimal number, 0x1p-3, which is 0.125.
  std::vector<std::string> all = {"0\"y\" \"x\"\r\n\"first\" 1; 0.5\r\n\"second\" -1; +0x1p-3\r\n"};
  for (unsigned type = 0; type < std::size(filenames); type++)
    for (const unsigned labels : {THREE_CLASSES, REAL_LABELS}) {
      dataset_of(test_samples(labels)).write_to_file(filenames[type]);
      all.push_back(std::to_string(type) + read_file(filenames[type]));
    }
  return all;
}

bool run(std::string_view input) {
  // Any byte gives a valid index: the digit 7 leads to 7 % 5 = 2, the name data.wsv.
  const std::string filename = filenames[take_choice(input, std::size(filenames))];
  write_file(filename, input);
  Tdataset data;
  if (!succeeds([&] { data.read_from_file(filename); })) return false;

  Tdataset again;
  data.write_to_file(filename);
  // The second reading may be refused. Sizes are compared only if it succeeds and the samples have
  // coordinates.
  if (succeeds([&] { again.read_from_file(filename); }) && data.dim() > 0)
    require(again.size() == data.size(), "written samples come back");

  // The result is ignored on purpose: data that was read counts as accepted even if nothing can be
  // learnt from it.
  if (data.size() <= largest_set_to_learn_from) succeeds([&] { learn_from(data); });
  return true;
}

}  // namespace nimbar::fuzz
