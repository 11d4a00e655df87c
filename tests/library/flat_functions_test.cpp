/*
 * Drives the library through its flat functions, which take a handle, option words and plain
 * arrays. Most tests let a Tmodel hold the handle and go through training, selection and testing
 * in this order, each stage building on the one before. Results come back as blocks of doubles,
 * which the tests turn into rows to check their number, order and values. Failures are judged by
 * the captured report, by the failure value or exception, and by whether the model still gives its
 * earlier predictions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "library/host.h"
#include "library/process.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

const Tsamples regions = samples_of(three_regions, 90);
const Tsamples wave = samples_of(noisy_wave, 80);

TEST(FlatFunctions, HandlesAreNeverReusedAndTakeTheirConfigurationWithThem) {
  const double point[] = {0.5};
  const int first = nimbar_svm_init(point, 1, 1, nullptr);
  nimbar_svm_set_param(first, "FOLDS", "7");
  nimbar_svm_clean(first);
  // The removed handle answers with the default of 5 and not with the 7 that was set for it.
  EXPECT_EQ(text_of(nimbar_svm_get_param(first, "FOLDS")), "5");

  EXPECT_EQ(output_of([&] {
              // Refused data return -1 and use up no number, so the next model gets first + 1.
              EXPECT_EQ(nimbar_svm_init(nullptr, 1, 1, point), -1);
              EXPECT_EQ(nimbar_svm_init(point, 0, 1, point), -1);
              EXPECT_EQ(nimbar_svm_init(point, 1, 0, point), -1);
            }),
            "No data provided!\nNo data provided!\nNo data provided!\n");
  EXPECT_EQ(Tmodel(wave, "LS").handle, first + 1);
  // The model of the line above is gone at the end of its statement, which is why the report
  // counts 0 cookies.
  EXPECT_EQ(output_of([&] { nimbar_svm_clean(first); }),
            "SVM not known from cookie " + std::to_string(first) +
                "  cookies.size: 0!\n\nShould not happen!! nimbar_svm_R_clean\n");
}

TEST(FlatFunctions, TrainRowsNestFromTasksDownToLambdas) {
  const Tmodel model(regions, "MC");
  const Trows rows = model.train("-P 2 2 -g [ 2 1 ] -w [ 0.25 0.5 ] -l [ 0.001 0.01 ]");

  ASSERT_EQ(rows.size(), 3 * 32);
  for (unsigned i = 0; i < rows.size(); i++) {
    // Each of the 32 rows of a task is read as a binary number, with a digit for the cell, fold,
    // gamma, weight and lambda. Row 37 is 32 + 5, so it belongs to task 1, and the digits 00101
    // mean cell 0, fold 0, gamma 1, weight 0.25 and lambda 0.001. Gammas keep the order of the
    // options, while the larger lambda comes first although it is given last.
    const auto digit = [&](unsigned place, double zero, double one) { return i >> place & 1 ? one : zero; };
    const std::vector<double> expected = {std::floor(i / 32.0), digit(4, 0, 1),      digit(3, 0, 1),
                                          digit(2, 2, 1),       digit(1, 0.25, 0.5), digit(0, 0.01, 0.001)};
    EXPECT_EQ(std::vector(rows[i].begin(), rows[i].begin() + 6), expected) << "row " << i;
  }
}

TEST(FlatFunctions, RecordsAndMatricesBecomeRowsAndBlocks) {
  Tsvm_train_val_info info;
  // Each field gets the number of its place in the row, counted from 1, so that a swap shows. The
  // row begins with the three numbers passed beside the record, and its twelfth entry repeats the
  // 9 of init_iterations.
  std::tie(info.gamma, info.pos_weight, info.lambda, info.train_error, info.val_error) = std::tuple(4, 5, 6, 7, 8);
  std::tie(info.init_iterations, info.train_iterations, info.val_iterations) = std::tuple(9, 10, 11);
  std::tie(info.train_updates, info.SVs) = std::tuple(13, 14);
  EXPECT_EQ(convertValInfo(1, 2, 3, info), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 9, 13, 14}));

  const Trows matrix = {{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(rows_of(convertMatrixToArray(matrix)), matrix);
  // Even an empty matrix gives a block that must be freed. It begins with the numbers of rows and
  // columns, both 0 here.
  const std::unique_ptr<double[]> empty(convertMatrixToArray({}));
  EXPECT_EQ(std::pair(empty[0], empty[1]), std::pair(0.0, 0.0));
}

TEST(FlatFunctions, ReturnedDecisionFunctionReproducesThePredictions) {
  const Tmodel model(wave, "LS");
  model.train();
  const std::vector<double> selected = model.select("-R 0").at(0);
  const Tsvm_decision_function function = nimbar_svm_get_solution(model.handle, 1, 1, 1);
  // Rows of the selection have gamma at index 3, behind the task, cell and fold, like the rows of
  // training.
  EXPECT_EQ(function.gamma, selected[3]);

  std::vector<double> kernel_row;
  for (unsigned i = 0; i < wave.size(); i++) {
    const double distance = std::hypot(wave.coordinates[2 * i] - 0.3, wave.coordinates[2 * i + 1] - 0.6);
    // The distance is divided by gamma before it is squared, so gamma is a width: a distance of
    // 0.5 at a gamma of 1 gives exp(-0.25), about 0.78. A kernel with gamma as a factor would give
    // other predictions. The row needs one value for each training sample, in their order.
    kernel_row.push_back(std::exp(-std::pow(distance / function.gamma, 2)));
  }
  const auto [predictions, errors] = model.test({{0.3, 0.6}, {}});
  EXPECT_NEAR(predictions.at(0).at(0), function.evaluate(kernel_row.data(), 0, 0, 0), 1e-9);
  // Without labels for the test point there is nothing to compare with, so no errors come back.
  EXPECT_TRUE(errors.empty());
}

TEST(FlatFunctions, CoverHasOneCentrePerCell) {
  const Tmodel model(wave, "LS");
  // Cells are counted from 0 and come in ascending order within a task, so the last row holds the
  // highest number.
  const double cells = model.train("-P 4 30").back()[1] + 1;
  const std::vector<unsigned> cover = nimbar_svm_get_cover(model.handle, 1);
  EXPECT_GE(cells, 3);
  EXPECT_EQ(cover.size(), cells);
  // The centres are indices of training samples, so they must stay below the number of samples.
  EXPECT_LT(std::ranges::max(cover), wave.size());
}

TEST(FlatFunctions, ScaleKeyMakesTheUnitsOfTheDataIrrelevant) {
  Tsamples stretched = wave;
  // Stretches only the second coordinate. The factor is a power of two, which changes the exponent
  // of a double but not its digits, so the predictions can be compared exactly.
  for (unsigned i = 0; i < wave.size(); i++) stretched.coordinates[2 * i + 1] *= 1024;
  const auto predictions_on = [](const Tsamples& data) {
    const Tmodel model(data, "LS");
    model.set("SCALE", "1");
    model.learn();
    return model.test(data).predictions;
  };
  EXPECT_EQ(predictions_on(stretched), predictions_on(wave));
}

TEST(FlatFunctions, DefaultOptionsCarryAClassifierThroughAllStages) {
  const Tmodel model(regions, "LS");  // whose option lines are not used
  Targuments train(nimbar_svm_default_params(1, 2)), select(nimbar_svm_default_params(2, 2));
  Targuments test(nimbar_svm_default_params(3, 2));
  double* errors = nullptr;
  // Three tasks with 5 folds and a grid of 10 gammas by 10 lambdas make 1500 rows, of which the
  // selection keeps one per task and fold, 15 in all.
  EXPECT_EQ(rows_of(nimbar_svm_train(model.handle, train.argc(), train.argv())).size(), 3 * 5 * 100);
  EXPECT_EQ(rows_of(nimbar_svm_select(model.handle, select.argc(), select.argv())).size(), 3 * 5);
  rows_of(nimbar_svm_test(model.handle, test.argc(), test.argv(), regions.coordinates.data(), regions.size(), 2,
                          regions.labels.data(), &errors));
  // The first row of errors belongs to the combined prediction, ahead of those of the single
  // tasks.
  EXPECT_LT(rows_of(errors)[0][0], 0.1);

  EXPECT_STREQ(nimbar_svm_default_params(1, 1), "-g 10 .2 5 -l 10 .001 .01 -a 0 3 3 -r 1 -s -1.0 0.001 -f 3 5");
  EXPECT_STREQ(nimbar_svm_default_params(3, 1), "-v 1 1 -L 2");
  EXPECT_STREQ(nimbar_svm_default_params(4, 2), "");
}

// Chunks beyond the samples stay empty, and cost next to nothing: a model of 60 samples in 6000 chunks fits into 256 MB
// more than the process holds, where records of every point of the grid in each chunk would take nearly 2 GB. Only the
// chunks with samples have rows of training, but every chunk has its selection.
TEST(FlatFunctions, MemoryFollowsTheSamplesAndNotTheChunksBeyondThem) {
  if (SANITIZED) GTEST_SKIP() << "A sanitizer cannot live within a limit on the address space.";
  const Tsamples data = samples_of(two_halves, 60);
  const Tmodel model(data, "MC", {});  // the default grid of 10 gammas and 10 lambdas, on 5 folds
  model.set("VORONOI", "2 6000");
  // The limit is measured from what the process holds after the data and the model are built, so
  // it bounds only what the stages below add.
  const Tresource_limit limit(RLIMIT_AS, address_space() + (256 << 20));

  // The 60 samples fill 60 chunks, which makes 30000 rows. Records for all 6000 chunks would be 3
  // million.
  EXPECT_EQ(model.train().size(), 60 * 5 * 100);
  EXPECT_EQ(model.select().size(), 6000 * 5);
  EXPECT_EQ(model.test(data).predictions.size(), data.size());
}

TEST(FlatFunctions, TestReportHasOneLinePerColumnOfPredictions) {
  const auto report_of = [](const Tsamples& data, const char* scenario) {
    const Tmodel model(data, scenario);
    model.learn();
    const std::string report = output_of([&] { model.test(data, "-d 1"); });
    // Cuts off everything before the first task line, so that the comparisons below do not depend
    // on other output.
    return report.substr(report.find("\nTask"));
  };
  const std::string combined = report_of(regions, "MC");
  // Task 0 is the combined prediction, which exists beside the three single tasks of this
  // classifier. The regression below has no such line and starts with task 1.
  EXPECT_TRUE(combined.starts_with("\nTask 0: Test error 0.")) << combined;
  EXPECT_TRUE(contains(combined, "\nTask 3: "));
  EXPECT_TRUE(report_of(wave, "LS").starts_with("\nTask 1: Test error 0."));

  Tsamples apart = samples_of(two_halves, 40);
  // Moves each sample by three times its label, which pulls the classes so far apart that
  // detection and false alarm rates come out as exactly 1 and 0.
  for (unsigned i = 0; i < apart.size(); i++) apart.coordinates[2 * i] += 3 * apart.labels[i];
  EXPECT_EQ(report_of(apart, "NPL"), "\nTask 1: DR 1.0000.  FAR 0.0000.\n");
}

TEST(FlatFunctions, TrainingRefusesSamplesWithoutLabelsInEveryScenario) {
  // A model may be created without labels, so the refusal has to come from the training.
  const Tsamples unlabelled = {wave.coordinates, {}};
  for (const char* scenario : {"MC", "LS", "NPL", "ROC", "QT", "EX", "BS"}) {
    const Tmodel model(unlabelled, scenario);
    const std::string report = output_of([&] { EXPECT_THROW(model.train(), std::runtime_error); });
    EXPECT_EQ(report,
              "\n\nDATA MISMATCH ERROR:\nTrying to train on samples without labels.\n"
              "Should not happen!! nimbar_svm_train\n")
        << scenario;
  }
}

TEST(FlatFunctions, RefusedOptionsAreReportedAndLeaveTheModelAlone) {
  const Tmodel model(wave, "LS");
  model.learn();
  const Trows before = model.test(wave).predictions;

  Targuments words("-f 9");
  const std::string report =
      output_of([&] { EXPECT_FALSE(nimbar_svm_train(model.handle, words.argc(), words.argv())); });
  EXPECT_TRUE(report.ends_with("nimbar_svm_train program -f 9 \nnimbar_svm_train problems with command args\n"))
      << report;
  EXPECT_EQ(output_of([] { nimbar_svm_clean(-3); }), "\nNegative cookie (-3) to clean??\n");
  EXPECT_EQ(model.test(wave).predictions, before);
}

// Each of these options passes the parser, and fails only once the training has begun.
TEST(FlatFunctions, TrainingThatFailsLeavesTheModelAsItWas) {
  const Tscratch_folder folder;
  const Tsamples halves = samples_of(two_halves, 60);
  const Tmodel model(halves, "MC");
  model.learn();
  const Trows predictions = model.test(halves).predictions;
  // Returns the whole text of the written solution, so that a change shows even where the
  // predictions would stay the same.
  const auto solution = [&] {
    nimbar_svm_write_solution(model.handle, folder.path("a.sol").c_str(), 0, nullptr);
    return folder.read("a.sol");
  };
  const std::string stored = solution();

  // The options name unusable values, a kernel file that does not exist and one with damaged
  // content. The exceptions may differ in type, so the loop accepts any of them.
  std::vector<std::string> failing = {"-s 0.5", "-P 4 1 1 1", "-k 2 " + folder.path("missing"),
                                      "-k 2 " + folder.write("damaged", "0 0  2 1")};
  if (!SANITIZED) failing.emplace_back("-P 2 2147483647");  // a sanitizer ends the process at so large a request
  for (const std::string& options : failing) {
    const std::string report = output_of([&] { EXPECT_ANY_THROW(model.train(options)); });
    EXPECT_TRUE(report.ends_with("\nShould not happen!! nimbar_svm_train\n")) << options << report;
    EXPECT_EQ(model.test(halves).predictions, predictions) << options;
    EXPECT_EQ(solution(), stored) << options;
  }
  EXPECT_EQ(model.select().size(), 2u);  // the training run is still there: its one task has two folds
}

TEST(FlatFunctions, TestReadsItsOptionsBeforeItLooksForTheModelOrTheData) {
  Targuments words("-v 9 9");
  double* errors = nullptr;
  // The handle is unknown and the data are null, so a report that ends with the complaint about
  // the options proves that these were read first.
  const int unknown = 1 << 30;
  const std::string report = output_of([&] {
    EXPECT_EQ(nimbar_svm_test(unknown, words.argc(), words.argv(), nullptr, 0, 0, nullptr, &errors), nullptr);
  });
  EXPECT_TRUE(contains(report, "-v <weighted> <scenario>"));
  EXPECT_TRUE(report.ends_with("nimbar_svm_test program -v 9 9 \nnimbar_svm_test problems with command args\n"))
      << report;
  EXPECT_EQ(errors, nullptr);
}

TEST(FlatFunctions, EveryFailureEndsInAMessageAndTheFailureValue) {
  const Tmodel model(wave, "LS"), untrained(wave, "LS");
  model.learn();
  const int handle = model.handle, unknown = 9999;
  Targuments words("-d 0");
  char** argv = words.argv();
  // The count of 2 promises an option word where the array has a null pointer.
  char* with_null[] = {argv[0], nullptr};
  const double* x = wave.coordinates.data();
  double* errors = nullptr;
  // A failed request for a solution gives an empty decision function whose error is -1.
  const auto is_default = [](const Tsvm_decision_function& f) { return f.size() == 0 && f.error == -1.0; };

  // Each entry pairs the function named at the end of the report with a call that returns true if
  // it failed as expected. Functions without a result use the comma operator: for set_param the
  // value of FOLDS must still be 2, and for write_solution the report alone decides. Tasks, cells
  // and folds are counted from 1, so a 0 is refused like a number beyond the end.
  const std::pair<std::string, std::function<bool()>> failures[] = {
      {"train", [&] { return !nimbar_svm_train(unknown, 3, argv); }},
      {"train", [&] { return !nimbar_svm_train(handle, 3, nullptr); }},
      {"select", [&] { return !nimbar_svm_select(handle, 2, with_null); }},
      {"select", [&] { return !nimbar_svm_select(untrained.handle, 3, argv); }},
      {"test", [&] { return !nimbar_svm_test(untrained.handle, 3, argv, x, 1, 2, nullptr, &errors); }},
      {"test", [&] { return !nimbar_svm_test(handle, 3, argv, nullptr, 1, 2, nullptr, &errors); }},
      {"test", [&] { return !nimbar_svm_test(handle, 3, argv, x, 0, 2, nullptr, &errors); }},
      {"test", [&] { return !nimbar_svm_test(handle, 3, argv, x, 1, 0, nullptr, &errors); }},
      {"test", [&] { return !nimbar_svm_test(handle, 3, argv, x, 1, 3, nullptr, &errors); }},
      {"test", [&] { return !nimbar_svm_test(handle, 3, argv, x, 1, 2, nullptr, nullptr); }},
      {"get_cover", [&] { return nimbar_svm_get_cover(handle, 0).empty(); }},
      {"get_cover", [&] { return nimbar_svm_get_cover(untrained.handle, 1).empty(); }},
      {"get_solution", [&] { return is_default(nimbar_svm_get_solution(handle, 1, 1, 0)); }},
      {"get_solution", [&] { return is_default(nimbar_svm_get_solution(handle, 2, 1, 1)); }},
      {"get_param", [&] { return !nimbar_svm_get_param(handle, nullptr); }},
      {"set_param", [&] { return nimbar_svm_set_param(handle, "FOLDS", nullptr), model.get("FOLDS") == "2"; }},
      {"set_param", [&] { return nimbar_svm_set_param(handle, "FOLDS", "3\n"), model.get("FOLDS") == "2"; }},
      {"get_param", [&] { return !nimbar_svm_get_param(handle, "FOLDS\r\n"); }},
      {"write_solution", [&] { return nimbar_svm_write_solution(handle, nullptr, 0, nullptr), true; }},
      {"read_solution", [&] { return nimbar_svm_read_solution(handle, nullptr, nullptr, nullptr) == -1; }},
      {"read_solution", [&] { return nimbar_svm_read_solution(handle, "", nullptr, nullptr) == -1; }},
  };
  for (const auto& failure : failures) {
    // The call runs inside the capture, and the difference of the two pointers is the index of the
    // case.
    const std::string report = output_of([&] { EXPECT_TRUE(failure.second()) << "case " << &failure - failures; });
    const std::string last_line = "\nShould not happen!! nimbar_svm_" + failure.first + "\n";
    // The closing line alone is not enough, since a message about the cause has to come before it.
    EXPECT_TRUE(report.ends_with(last_line) && report != last_line) << report;
  }
  // None of the refused tests may have written to the pointer for the errors.
  EXPECT_EQ(errors, nullptr);
}

}  // namespace
}  // namespace nimbar::test
