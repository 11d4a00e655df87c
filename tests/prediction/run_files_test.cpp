#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/io/text_record.h"
#include "prediction/hand_made_models.h"
#include "prediction/svm_manager.h"
#include "support/gzip.h"
#include "support/host_edits.h"
#include "support/records.h"
#include "support/svm_runs.h"

namespace nimbar::test {

namespace {

class RunFiles : public Tquiet_test {
 protected:
  void write(const Tmodel& model, const std::string& name) const {
    double seconds = 0.0;
    model.write_decision_function_manager_to_file(model.get_decision_function_manager(), folder.path(name), seconds);
  }

  bool read(Tmodel& model, const std::string& name) const {
    bool samples_read = false;
    model.read_decision_function_manager_from_file(Tfile(folder.path(name), "r").get(), samples_read);
    return samples_read;
  }

  Ttrain_control into_files(Ttrain_control control) const {
    control.store_logs_internally = false;
    control.log_train_filename = folder.path("train.log");
    control.aux_filename = folder.path("train.aux");
    return control;
  }

  Tselect_control from_files(const std::string& solution_name) const {
    return {.log_train_filename = folder.path("train.log"),
            .aux_filename = folder.path("train.aux"),
            .sol_filename = folder.path(solution_name)};
  }

  Ttest_control test_of(const std::string& solution_name) const {
    Ttest_control control = regression_test();
    control.sol_filename = folder.path(solution_name);
    return control;
  }

  long lines_of(const std::string& name) const { return std::ranges::count(folder.read(name), '\n'); }

  // Whether a selection from the run files of a training predicts on the data as the same selection from memory. Both
  // train the selected solutions again, so that they go the same way. `edit` may change the run files before they are
  // read.
  testing::AssertionResult selects_from_files_as_from_memory(
      const Tdataset& data, const Ttrain_control& control, const std::function<void()>& edit = [] {}) const {
    Tmodel memory(data);
    memory.train(control);
    Tselect_control from_memory = in_memory();
    from_memory.use_stored_solution = false;
    memory.select(from_memory);

    Tmodel(data).train(into_files(control));
    edit();
    Tselect_control from_logs = from_files("model.sol");
    from_logs.append_decision_functions = false;
    const std::string error = error_of([&] { Tmodel(data).select(from_logs); });
    if (error != no_error) return testing::AssertionFailure() << error;
    return agree(Tmodel(data).predict(data, test_of("model.sol")), memory.predict(data));
  }

  const Tscratch_folder folder;
  const Tdataset training_set = wave(90, 1);
  const Tdataset test_set = wave(20, 2);
  const Ttrain_control plain = search_with(SVM_LS_2D);
};

Ttrain_control with_kernel(Ttrain_control control, const Tkernel_control& kernel) {
  control.solver_control.training_kernel_control = control.solver_control.validation_kernel_control = kernel;
  return control;
}

std::vector<std::string> lines_in(const std::string& text) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// The text with the word `word` of line `line` replaced. Words are parted by blanks.
std::string with_word(const std::string& text, std::size_t line, std::size_t word, const std::string& value) {
  std::vector<std::string> lines = lines_in(text);
  std::string& changed = lines.at(line);
  std::size_t start = changed.find_first_not_of(' ');
  for (std::size_t i = 0; i < word; i++) start = changed.find_first_not_of(' ', changed.find(' ', start));
  changed.replace(start, changed.find(' ', start) - start, value);

  std::string joined = lines.front();
  for (std::size_t i = 1; i < lines.size(); i++) joined += '\n' + lines[i];
  return joined;
}

// The number of the first line that holds `part`, or that is `part` if `whole`.
std::size_t line_with(const std::string& text, const std::string& part, bool whole = false) {
  const std::vector<std::string> lines = lines_in(text);
  const auto fits = [&](const std::string& line) {
    return whole ? line == part : line.find(part) != std::string::npos;
  };
  return std::ranges::find_if(lines, fits) - lines.begin();
}

struct Tedit {
  std::size_t line, word;
  std::string value;
};

// The words of a line, parted by blanks.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream parts(line);
  for (std::string word; parts >> word;) words.push_back(word);
  return words;
}

// A train log as the formats describe it: each real with 15 decimals and two blanks, 0 below 1e-14, and each of the
// eleven counters, which stand from the 23rd number on, with one blank.
std::string in_15_decimals(const std::string& log) {
  std::string rewritten;
  for (const std::string& line : lines_in(log)) {
    const std::vector<std::string> words = words_of(line);
    for (std::size_t k = 0; k < words.size(); k++) {
      if (k >= 22 && k < 33) {
        rewritten += words[k] + " ";
      } else {
        const double value = std::strtod(words[k].c_str(), nullptr);
        rewritten += formatted("%3.15f  ", std::abs(value) < 1e-14 ? 0.0 : value);
      }
    }
    if (!words.empty()) rewritten += "\n";
  }
  return rewritten;
}

}  // namespace

// A selection from files computes again from the settings of the training run: the size of a fold, the gammas of a
// cell from its radius, the clipping of the labels. So no digit of them may go, however small or odd they are.
TEST(RunFileSettings, KeepTheValuesThatFifteenDecimalsWouldChange) {
  const double tiny = 1e-15, odd = 0.09999999999999999;  // the double below 0.1
  Tfold_control folds;
  std::tie(folds.train_fraction, folds.neg_fraction) = std::tuple(odd, tiny);
  const Tfold_control folds_read = record_from<Tfold_control>(record_of(folds));
  EXPECT_EQ(std::tuple(folds_read.train_fraction, folds_read.neg_fraction), std::tuple(odd, tiny));

  Tsolver_control solver;
  std::tie(solver.stop_eps, solver.clipp_value) = std::tuple(tiny, odd);
  std::tie(solver.loss_control.neg_weight, solver.loss_control.pos_weight) = std::tuple(tiny, odd);
  const Tsolver_control solver_read = record_from<Tsolver_control>(record_of(solver));
  EXPECT_EQ(std::tuple(solver_read.stop_eps, solver_read.clipp_value), std::tuple(tiny, odd));
  EXPECT_EQ(std::tuple(solver_read.loss_control.neg_weight, solver_read.loss_control.pos_weight),
            std::tuple(tiny, odd));

  Tworking_set_control division;
  std::tie(division.radius, division.ignore_fraction) = std::tuple(tiny, odd);
  const Tworking_set_control division_read = record_from<Tworking_set_control>(record_of(division));
  EXPECT_EQ(std::tuple(division_read.radius, division_read.ignore_fraction), std::tuple(tiny, odd));

  // The weights of a solution only tell how the classes were weighed, but one that is tiny must not become 0.
  Tsvm_solution solution;
  solution.set_weights(tiny, 1.0);
  const Tsvm_solution solution_read = record_from<Tsvm_solution>(record_of(solution));
  EXPECT_EQ(std::tuple(solution_read.neg_weight, solution_read.pos_weight), std::tuple(tiny, 1.0));
}

TEST_F(RunFiles, AModelPredictsTheSameAfterATripThroughEitherSolutionFile) {
  Tkernel_control hierarchy{.hierarchical_kernel_info_write_filename = folder.path("hierarchy")};
  hierarchy.init_image_hierarchical_weights(1, 1, 2, 1);
  hierarchy.write_hierarchical_kernel_info_to_file();
  const Tkernel_control hierarchical{.kernel_type = EXPERIMENTAL_HIERARCHICAL_GAUSS,
                                     .hierarchical_kernel_info_read_filename = folder.path("hierarchy")};

  for (const Ttrain_control& control :
       {plain, scaled(partitioned(plain, VORONOI_TREE_BY_SIZE, 40)), with_kernel(plain, {.kernel_type = POISSON}),
        with_kernel(scaled(plain), hierarchical)}) {
    Tmodel model(training_set, control);
    const std::vector<double> expected = model.predict(test_set);
    EXPECT_LT(model.test_error(), 0.02);
    write(model, "model.sol");
    write(model, "model.fsol");

    Tmodel with_data(training_set), without_data;
    EXPECT_FALSE(read(with_data, "model.sol"));
    EXPECT_TRUE(read(without_data, "model.fsol"));
    EXPECT_EQ(with_data.predict(test_set), expected);
    EXPECT_EQ(without_data.predict(test_set), expected);

    write(without_data, "again.fsol");
    EXPECT_EQ(folder.read("again.fsol"), folder.read("model.fsol"));
  }
}

// Earlier versions wrote the radii of regions with 15 decimals, all but the tiny ones, and a rounded radius may leave
// the farthest sample of its region outside. Such samples are training samples.
TEST_F(RunFiles, AModelWhoseRegionsHaveRoundedRadiiPredictsAsBefore) {
  Tmodel model(training_set, partitioned(plain, OVERLAP_BY_SIZE, 30));
  const std::vector<double> expected = model.predict(training_set);
  write(model, "model.sol");

  const std::vector<double>& radii = model.get_working_set_manager().get_squared_radii_of_task(0);
  const auto radii_in = [&](Tnumber_form form) {
    return written_by([&](FILE* fp) { Trecord_writer{fp, form}(radii); });
  };
  const std::string exact = radii_in(exact_form), rounded = radii_in({.exact_below = tiny_in_record});
  ASSERT_NE(rounded, exact);
  std::string text = folder.read("model.sol");
  const std::size_t start = text.find(exact);
  ASSERT_NE(start, std::string::npos);
  ASSERT_EQ(text.find(exact, start + 1), std::string::npos);
  folder.write("rounded.sol", text.replace(start, exact.size(), rounded));

  Tmodel restored(training_set);
  read(restored, "rounded.sol");
  EXPECT_EQ(restored.predict(training_set), expected);
}

TEST_F(RunFiles, KeepAModelOfTinyOrHugeData) {
  const auto in_units = [](const Tdataset& data, double of_points, double of_labels) {
    Tdataset images = data.scaled({of_points, of_points}, {0, 0});
    for (unsigned i = 0; i < data.size(); i++) images.set_label_of_sample(i, of_labels * data[i].label);
    return images;
  };
  const struct {
    double of_points, of_labels;
    unsigned partition;
  } cases[] = {{1e-150, 1, OVERLAP_BY_SIZE},
               {1e-12, 1, VORONOI_TREE_BY_SIZE},
               {1e150, 1, OVERLAP_BY_SIZE},
               {1, 1e-20, NO_PARTITION},
               {1, 1e-7, NO_PARTITION}};

  for (const auto& [of_points, of_labels, partition] : cases) {
    SCOPED_TRACE(testing::Message() << of_points << ' ' << of_labels);
    const Tdataset data = in_units(training_set, of_points, of_labels);
    const Tdataset points = in_units(test_set, of_points, of_labels);
    const Ttrain_control control = partitioned(plain, partition, 40);
    Tmodel model(data, control);
    const std::vector<double> expected = model.predict(points);
    EXPECT_LT(model.test_error(), 0.05 * of_labels * of_labels);
    write(model, "model.fsol");
    EXPECT_EQ(Tmodel().predict(points, test_of("model.fsol")), expected);

    Tmodel(data).train(into_files(control));
    Tselect_control selection = from_files("model.sol");
    selection.append_decision_functions = false;
    Tmodel(data).select(selection);
    EXPECT_TRUE(agree(Tmodel(data).predict(points, test_of("model.sol")), expected, 1e-2 * of_labels));
  }
}

// Each would take the place of the old file, and one of them would be lost: a run refuses that before its work.
TEST_F(RunFiles, TwoOutputsOfARunUnderOneNameAreRefusedBeforeAnyWork) {
  Tmodel model(wave(30, 1));
  Ttrain_control training = into_files(search_with(SVM_LS_2D));
  training.summary_log_filename = training.log_train_filename;
  const std::string refusal = "File '" + training.log_train_filename + "' is named for two outputs of one run.";
  EXPECT_EQ(error_of([&] { model.train(training); }), refusal);
  EXPECT_EQ(model.train_info.train_time, 0.0);

  model.train(into_files(search_with(SVM_LS_2D)));
  Tselect_control selection = from_files("model.sol");
  selection.log_select_filename = selection.summary_log_filename = folder.path("select.log");
  EXPECT_TRUE(contains(error_of([&] { model.select(selection); }), "is named for two outputs of one run."));
  EXPECT_EQ(model.select_info.train_time, 0.0);
  EXPECT_FALSE(std::filesystem::exists(folder.path("model.sol")));
}

TEST_F(RunFiles, AModelThatCouldNotBeReadBackIsNotWritten) {
  const Tsvm_decision_function function = function_with({1}, INFINITY);
  double seconds = 0.0;
  const Tdataset data = line_with({1});
  EXPECT_TRUE(contains(error_of([&] {
                         Tmodel(data).write_decision_function_manager_to_file(manager_of({}, data, 1, {function}),
                                                                              folder.path("model.sol"), seconds);
                       }),
                       "NaN or infinite"));
  EXPECT_FALSE(std::filesystem::exists(folder.path("model.sol")));
}

TEST_F(RunFiles, AFullSolutionStartsWithItsScaledSamples) {
  write(Tmodel(dataset_of({{2, 0}, {6, 3}, {3, 1}}, {0.5, -1, 2}), scaled(plain)), "model.fsol");
  EXPECT_TRUE(
      folder.read("model.fsol")
          .starts_with("3 2 \n0.5, 0, 0\n-1, 1, 1\n2, 0.25, 0.3333333333333333\n"
                       "1 \n2\n0.250000000000000 0.3333333333333333 \n2\n-0.500000000000000 0.000000000000000 \n3 "))
      << folder.read("model.fsol");
}

TEST_F(RunFiles, DataAreScaledOnceWhateverWasReadOrTrainedBefore) {
  Tmodel scaled_model(training_set, scaled(plain)), plain_model(training_set, plain);
  const std::vector<double> if_scaled = scaled_model.predict(test_set), if_plain = plain_model.predict(test_set);
  write(scaled_model, "scaled.sol");
  write(scaled_model, "scaled.fsol");
  write(plain_model, "plain.sol");

  Tmodel restored;
  read(restored, "scaled.fsol");
  for (Tmodel* model : {&scaled_model, &plain_model, &restored}) {
    for (const std::string name : {"scaled.sol", "scaled.sol", "plain.sol", "scaled.sol", "scaled.fsol"})
      EXPECT_TRUE(agree(model->predict(test_set, test_of(name)), name == "plain.sol" ? if_plain : if_scaled)) << name;
    model->fit(scaled(plain));
    EXPECT_TRUE(agree(model->predict(test_set), if_scaled, 1e-2));
    model->fit(plain);
    EXPECT_TRUE(agree(model->predict(test_set), if_plain, 1e-2));
  }
}

TEST_F(RunFiles, ReadingKeepsATrainingRunOnlyIfItsDataStay) {
  const Ttrain_control control = partitioned(plain, VORONOI_BY_SIZE, 40);
  Tmodel model(training_set, control), restored;
  write(model, "own.fsol");
  write(Tmodel(training_set, scaled(control)), "scaled.sol");

  read(restored, "own.fsol");
  EXPECT_EQ(restored.get_working_set_manager().cover_of_task(0), model.get_working_set_manager().cover_of_task(0));
  EXPECT_TRUE(contains(error_of([&] { restored.select(); }), "without a completed training run"));

  read(model, "own.fsol");
  model.select();
  model.predict(test_set);
  EXPECT_TRUE(agree(model.get_predictions_for_task(1), model.get_predictions_for_task(0)));

  read(model, "scaled.sol");
  EXPECT_TRUE(contains(error_of([&] { model.select(); }), "without a completed training run"));
}

TEST_F(RunFiles, ThreeObjectsThatShareOnlyFilesAgreeWithOne) {
  Ttrain_control adaptive = partitioned(search_with(SVM_HINGE_2D), OVERLAP_BY_SIZE, 30);
  adaptive.full_search = false;
  adaptive.max_number_of_increases = 1;
  // At the ends of what the options give: class weights of 0, no clipping, a thread fewer than the cores.
  Ttrain_control edges = search_with(SVM_HINGE_2D);
  edges.grid_control.min_weight = 0.0;  // the weight of the negative class
  edges.parallel_control.threads = -1;
  edges.solver_control.clipp_value = no_clipping;
  // Ends of the grid that 15 decimals would change, and that the log gives with all their digits.
  Ttrain_control odd_ends = plain;
  odd_ends.grid_control.max_gamma_unscaled = 1.0 / 3.0;
  odd_ends.grid_control.min_lambda_unscaled = std::pow(10.0, -3.5);
  const struct {
    Tdataset data;
    Ttrain_control control;
    unsigned select_method;
  } cases[] = {{training_set, scaled(partitioned(plain, VORONOI_BY_SIZE, 40)), SELECT_ON_EACH_FOLD},
               {training_set, plain, SELECT_ON_ENTIRE_TRAIN_SET},
               {stripes(90, 3, 1), adaptive, SELECT_ON_EACH_FOLD},
               {stripes(90, 2, 1), edges, SELECT_ON_EACH_FOLD},
               {training_set, odd_ends, SELECT_ON_EACH_FOLD},
               {wave(7, 1), partitioned(plain, RANDOM_CHUNK_BY_NUMBER, 0), SELECT_ON_EACH_FOLD}};

  for (const auto& [data, control, select_method] : cases) {
    Tmodel one(data);
    one.train(control);
    one.select(in_memory(select_method));

    Tmodel(data).train(into_files(control));
    Tselect_control selection = from_files("model.sol");
    selection.select_method = select_method;
    selection.append_decision_functions = false;
    Tmodel(data).select(selection);
    EXPECT_TRUE(agree(Tmodel(data).predict(data, test_of("model.sol")), one.predict(data), 1e-2));
  }
}

// Chunks beyond the samples stay empty. Such a cell keeps no records of the training run in memory, and yet its
// selection from memory writes what one from the run files writes.
TEST_F(RunFiles, ACellWithoutSamplesKeepsNoRecordsAndIsSelectedAsFromTheFiles) {
  const Tdataset data = wave(5, 1);
  Ttrain_control control = into_files(partitioned(plain, RANDOM_CHUNK_BY_NUMBER, 0));
  control.store_logs_internally = true;
  control.working_set_control.number_of_cells = 12;
  Tmodel model(data);
  model.train(control);

  unsigned points = 0, cells_with_samples = 0;
  for (unsigned cell = 0; cell < 12; cell++) {
    cells_with_samples += model.get_working_set_manager().size_of_working_set_of_cell(0, cell) > 0;
    for (const Tgrid& grid : model.get_stored_grids()[0][cell]) points += grid.size();
  }
  EXPECT_EQ(cells_with_samples, 5U);
  EXPECT_EQ(points, 5 * 3 * 9);  // three folds of three gammas and three lambdas in each cell with a sample
  EXPECT_EQ(lines_of("train.log"), 12 * 3 * 9);

  for (const unsigned method : {SELECT_ON_EACH_FOLD, SELECT_ON_ENTIRE_TRAIN_SET}) {
    SCOPED_TRACE(method);
    Tselect_control memory = in_memory(method);
    memory.use_stored_solution = false;  // so that both retrain the same paths
    memory.append_decision_functions = false;
    memory.sol_filename = folder.path("memory.sol");
    model.select(memory);
    Tselect_control files = from_files("files.sol");
    files.select_method = method;
    files.append_decision_functions = false;
    Tmodel(data).select(files);
    EXPECT_EQ(folder.read("memory.sol"), folder.read("files.sol"));
  }
}

// A host may give a file Windows line ends, cut the blanks at the ends of its lines, drop its last line end, or
// compress it. The stages read on as before.
TEST_F(RunFiles, StagesReadTheirFilesWhateverAHostMadeOfTheirLineEnds) {
  const std::function<std::string(const std::string&)> changes[] = {
      with_windows_line_ends, with_trailing_blanks_cut, without_last_line_end,
      [](const std::string& text) { return without_last_line_end(with_windows_line_ends(text)); }};

  const Ttrain_control control = scaled(partitioned(plain, VORONOI_BY_SIZE, 40));
  Tmodel(training_set).train(into_files(control));
  Tselect_control selection = from_files("model.sol");
  selection.append_decision_functions = false;
  Tmodel(training_set).select(selection);
  const std::vector<double> expected = Tmodel(training_set).predict(test_set, test_of("model.sol"));
  const std::string files[] = {"train.aux", "train.log", "model.sol"};
  std::map<std::string, std::string> written;
  for (const std::string& name : files) written[name] = folder.read(name);

  for (const auto& change : changes) {
    for (const std::string& name : files) folder.write(name, change(written[name]));
    Tmodel(training_set).select(selection);
    EXPECT_EQ(folder.read("model.sol"), written["model.sol"]);
    folder.write("model.sol", change(written["model.sol"]));
    EXPECT_EQ(Tmodel(training_set).predict(test_set, test_of("model.sol")), expected);
    folder.write("model.sol.gz", compressed(change(written["model.sol"])));
    EXPECT_EQ(Tmodel(training_set).predict(test_set, test_of("model.sol.gz")), expected);
  }
}

TEST_F(RunFiles, LogsHaveALinePerGridPointAndPerSelection) {
  Ttrain_control control = into_files(partitioned(plain, RANDOM_CHUNK_BY_SIZE, 50));
  Tselect_control selection = from_files("model.sol");
  Ttest_control test = test_of("model.sol");
  control.solver_control.keep_solution = true;
  control.sol_train_filename = selection.sol_train_filename = folder.write("solutions", "stale\n");
  control.summary_log_filename = selection.summary_log_filename = test.summary_log_filename =
      folder.write("summary", "stale\n");
  selection.log_select_filename = folder.write("select.log", "earlier\n");
  folder.write("train.log", "stale\n");

  Tmodel model(training_set);
  model.train(control);
  model.select(selection);
  model.predict(test_set, test);
  EXPECT_LT(model.test_error(), 0.02);

  constexpr int cells = 2, folds = 3, points = 9;
  EXPECT_EQ(lines_of("train.log"), cells * folds * points);
  EXPECT_EQ(lines_of("solutions"), cells * (1 + 2 * folds * points));
  EXPECT_TRUE(folder.read("solutions").starts_with("27 \n"));
  EXPECT_EQ(lines_of("select.log"), 1 + cells * folds);
  const Tfull_run_info& info = model.get_run_info();
  EXPECT_EQ(folder.read("summary"), info.displaystring_pre_train() + info.displaystring_post_train() +
                                        info.displaystring_post_select() + info.displaystring_post_test());
  EXPECT_EQ(info.total_number_of_cells, 2U);
  EXPECT_EQ(info.test_errors, std::vector{model.test_error()});
}

TEST_F(RunFiles, SelectionsAppendToASolutionFileOfTheSameScalingOnly) {
  for (const std::string name : {"model.sol", "model.fsol"}) {
    Tmodel model(sparse_copy_of(training_set));
    model.train(into_files(scaled(plain)));
    model.select(from_files(name));
    model.select(from_files(name));
    model.predict(test_set, test_of(name));
    EXPECT_TRUE(agree(model.get_predictions_for_task(1), model.get_predictions_for_task(0)));
    EXPECT_LT(model.test_error(1), 0.02);

    const std::string before = folder.read(name);
    model.fit(plain);
    const std::vector<double> expected = model.predict(test_set);
    Tselect_control selection = in_memory();
    selection.sol_filename = folder.path(name);
    EXPECT_TRUE(contains(error_of([&] { model.select(selection); }), "another scaling"));
    EXPECT_EQ(folder.read(name), before);
    EXPECT_EQ(model.predict(test_set), expected);
  }
}

TEST_F(RunFiles, AWriteThatIsRefusedLeavesTheOldFile) {
  folder.write("old.sol", "old");
  folder.write("old.csv", "old");
  EXPECT_TRUE(contains(error_of([&] { write(Tmodel(training_set), "old.sol"); }), "empty decision function manager"));
  EXPECT_TRUE(contains(error_of([&] { write(Tmodel(training_set, plain), "old.csv"); }), "allowed types"));
  EXPECT_EQ(folder.read("old.sol") + folder.read("old.csv"), "oldold");
}

TEST_F(RunFiles, AReadThatFailsLeavesTheObjectAsItWas) {
  const Tmodel other(wave(120, 3), scaled(plain));
  write(other, "other.sol");
  write(other, "other.fsol");
  const std::string full = folder.read("other.fsol");
  Tmodel model(training_set, plain);
  const std::vector<double> expected = model.predict(test_set);

  std::vector<std::string> damaged = {"0 2 \n", "-294967296 2 \n1, 2, 3\n", "1 -294967296 \n1, 2, 3\n",
                                      "1 1 \n1, 2\n1 \n1\nnan \n1\n0.000000000000000 \n"};
  for (unsigned tenths = 0; tenths < 10; tenths++) damaged.push_back(full.substr(0, full.size() * tenths / 10));
  for (const std::string& content : damaged) {
    folder.write("damaged.fsol", content);
    EXPECT_TRUE(contains(error_of([&] { read(model, "damaged.fsol"); }), "is corrupted"));
  }
  EXPECT_TRUE(contains(error_of([&] { read(model, "other.sol"); }), "of a dataset of size 90"));
  folder.write("flat.sol", "1 \n1\n2.000000000000000 \n1\n0.000000000000000 \n");
  EXPECT_TRUE(contains(error_of([&] { read(model, "flat.sol"); }), "dimension 2 by scale and translate vectors"));

  EXPECT_EQ(model.predict(test_set), expected);
  model.select();
}

TEST_F(RunFiles, CountsThatTheTrainLogDoesNotBackAreCorruption) {
  Tmodel(training_set).train(into_files(plain));
  const std::string aux = folder.read("train.aux");
  // The numbers of lambdas, of gammas and of folds.
  for (const char* count : {"\n3 0.001", "\n3 0.2", "\n3 3 1.0"}) {
    std::string inflated = aux;
    folder.write("train.aux", inflated.replace(aux.find(count) + 1, 1, "2000000000"));
    EXPECT_TRUE(contains(error_of([&] { Tmodel(training_set).select(from_files("model.sol")); }), "is corrupted"));
  }
  // The folds of the settings, and those of the cell, whose samples lie in folds 1 to 3.
  for (const std::size_t at : {aux.find("\n3 3 1.0"), aux.rfind("\n3 3 1.0")}) {
    std::string lowered = aux;
    lowered.at(at + 1) = '2';
    folder.write("train.aux", lowered);
    EXPECT_TRUE(contains(error_of([&] { Tmodel(training_set).select(from_files("model.sol")); }), "is corrupted"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path("model.sol")));
}

// A run lists the samples of a cell in the order of its task, here ascending, and puts each sample of a partition into
// one cell. It makes the folds of each cell with the fold settings of the run, and gives a sample the number after the
// last fold only where these leave samples out of the folds, which they do not.
TEST_F(RunFiles, CellsAndFoldsThatNoRunWritesAreCorrupted) {
  Tmodel trained(training_set);
  trained.train(into_files(partitioned(plain, VORONOI_BY_SIZE, 40)));
  const std::string aux = folder.read("train.aux");
  const Tworking_set_manager& division = trained.get_working_set_manager();
  const Tsubset_info& cell = division.working_set_of_cell(0, division.number_of_cells(0) - 1);
  std::string listed;
  for (const unsigned sample : cell) listed += std::to_string(sample) + ' ';
  const std::size_t cell_line = line_with(aux, listed, true);
  const std::size_t folds_line = lines_in(aux).size() - 2;  // of the same cell, the last one
  ASSERT_EQ(lines_in(aux).at(folds_line - 1), std::to_string(cell.size()) + ' ');
  // Between the first and the third sample of the cell lies one of another cell.
  ASSERT_GT(cell.at(2) - cell.at(0), 2U);
  const unsigned other = cell[1] - cell[0] > 1 ? cell[0] + 1 : cell[1] + 1;

  const std::string first = std::to_string(cell[0]), second = std::to_string(cell[1]);
  const std::string damaged[] = {
      with_word(aux, cell_line, 1, first),
      with_word(with_word(aux, cell_line, 0, second), cell_line, 1, first),
      with_word(aux, cell_line, 1, std::to_string(other)),
      with_word(aux, folds_line, 0, "4"),
      with_word(aux, folds_line - 2, 1, "1"),
      with_word(aux, folds_line - 2, 2, "0.500000000000000"),
  };
  Tselect_control selection = from_files("model.sol");
  selection.append_decision_functions = false;
  ASSERT_EQ(error_of([&] { Tmodel(training_set).select(selection); }), no_error);
  for (const std::string& content : damaged) {
    folder.write("train.aux", content);
    EXPECT_EQ(error_of([&] { Tmodel(training_set).select(selection); }),
              "File '" + folder.path("train.aux") + "' is corrupted.");
  }
}

// The cells of tasks of classes list one class after the other, and those of bootstrap draws repeat samples in the
// order of the draw. Blocks of 9 samples leave the last of 4 folds empty, and folds leave samples out by a fraction, or
// by a share of negative samples that rounds down to one sample fewer than there are.
TEST_F(RunFiles, EveryDivisionAndEveryKindOfFoldsThatARunWritesIsRead) {
  const Tdataset classes = stripes(90, 3, 1), two_classes = stripes(90, 2, 1);
  std::vector<std::pair<Tdataset, Ttrain_control>> cases;
  for (unsigned method = NO_PARTITION; method < PARTITION_TYPES_MAX; method++) {
    Ttrain_control pairs = partitioned(search_with(SVM_HINGE_2D), method, 30);
    pairs.working_set_control.working_set_selection = MULTI_CLASS_ALL_VS_ALL;
    pairs.working_set_control.radius = 0.4;
    Ttrain_control against_the_rest = pairs;
    against_the_rest.working_set_control.working_set_selection = MULTI_CLASS_ONE_VS_ALL;
    Ttrain_control draws = partitioned(plain, method, 30);
    draws.working_set_control.radius = 0.4;
    draws.working_set_control.working_set_selection = BOOT_STRAP;
    draws.working_set_control.bootstrap_size = 60;
    draws.working_set_control.number_of_tasks = 2;
    cases.insert(cases.end(), {{classes, pairs}, {classes, against_the_rest}, {training_set, draws}});
  }

  const double negatives = two_classes.create_subset_info_with_label(1.0).size();
  const Tfold_control folds[] = {{.number_of_folds = 4, .kind = BLOCKS},
                                 {.number_of_folds = 3, .kind = ALTERNATING, .train_fraction = 0.6},
                                 {.number_of_folds = 3, .kind = STRATIFIED, .train_fraction = 0.5, .random_seed = 1},
                                 {.number_of_folds = 3,
                                  .kind = RANDOM_SUBSET,
                                  .neg_fraction = (negatives - 0.5) / two_classes.size(),
                                  .random_seed = 1}};
  for (const Tfold_control& fold_control : folds) {
    const bool blocks = fold_control.kind == BLOCKS;
    Ttrain_control control = blocks ? plain : search_with(SVM_HINGE_2D);
    control.fold_control = fold_control;
    cases.emplace_back(blocks ? wave(9, 1) : two_classes, control);
  }

  for (const auto& [data, control] : cases) {
    SCOPED_TRACE(testing::Message() << "division " << control.working_set_control.partition_method << " of tasks "
                                    << control.working_set_control.working_set_selection << ", folds "
                                    << control.fold_control.kind);
    EXPECT_TRUE(selects_from_files_as_from_memory(data, control));
  }
}

// Each value is one that no option, and no computation of a run, gives: the end points of the grid, the settings of the
// threads, the folds, the solver, the loss, the kernels and the working sets, a factor of the scaling, and the squared
// radius of a cell, in its task and in its tree. Line 7 is the kernel of the validation, which no run caches.
TEST_F(RunFiles, AnAuxiliaryFileWithValuesThatNoRunGivesIsCorrupted) {
  Tmodel trained(training_set);
  trained.train(into_files(scaled(partitioned(plain, VORONOI_TREE_BY_SIZE, 40))));
  const std::string aux = folder.read("train.aux");
  const std::size_t radii =
      line_with(aux, "1 " + std::to_string(trained.get_working_set_manager().number_of_cells(0)), true) + 1;
  ASSERT_EQ(lines_in(aux).at(radii + 7), lines_in(aux).at(radii));  // the root of the tree has only cells
  ASSERT_EQ(lines_in(aux).at(11), "1 2");                           // the flag of the scaling and its count

  ASSERT_TRUE(lines_in(aux).at(15).ends_with(" 40 1 50000 0.000000000000000  1 "));  // the working sets
  // The least-squares loss refuses weights. No machine has more processors than `most_processors`.
  const std::string too_many = std::to_string(most_processors + 1);
  const Tedit edits[] = {
      {1, 1, "0"},    {2, 2, "inf"},     {3, 3, "2"},          {0, 0, "2147483647"}, {0, 0, too_many}, {0, 1, too_many},
      {6, 3, "nan"},  {6, 3, "0"},       {6, 5, "nan"},        {6, 5, "-0.5"},       {6, 8, "nan"},    {6, 9, "inf"},
      {6, 8, "0.5"},  {9, 3, "-1"},      {9, 0, "2"},          {12, 0, "0"},         {12, 1, "-1"},    {15, 7, "nan"},
      {15, 7, "-3"},  {15, 11, "nan"},   {15, 11, "inf"},      {15, 11, "-1"},       {15, 5, "0"},     {15, 9, "0"},
      {15, 12, "-7"}, {5, 1, "0"},       {5, 2, "0"},          {5, 3, "nan"},        {5, 4, "-9"},     {7, 1, "2"},
      {7, 2, "2"},    {radii, 0, "inf"}, {radii + 7, 2, "inf"}};
  for (const auto& [line, word, value] : edits) {
    SCOPED_TRACE(testing::Message() << line << ' ' << word << ' ' << value);
    folder.write("train.aux", with_word(aux, line, word, value));
    EXPECT_EQ(error_of([&] { Tmodel(training_set).select(from_files("model.sol")); }),
              "File '" + folder.path("train.aux") + "' is corrupted.");
    EXPECT_FALSE(std::filesystem::exists(folder.path("model.sol")));
  }
}

// A run may have asked for more threads than this machine has, and "-L 0 -1 0.3 0.7 -L 5" leaves the weights of the
// first loss on the second. A cell this small is selected in one thread.
TEST_F(RunFiles, AnAuxiliaryFileThatARunCouldHaveWrittenIsRead) {
  Ttrain_control leftover_weights = plain;
  leftover_weights.solver_control.loss_control = {.type = HINGE_LOSS, .neg_weight = 0.3, .pos_weight = 0.7};
  leftover_weights.solver_control.loss_weights_are_set = true;
  EXPECT_TRUE(selects_from_files_as_from_memory(training_set, leftover_weights));

  const std::string every_machine = std::to_string(most_processors);
  const auto on_another_machine = [&] {
    const std::string aux = folder.read("train.aux");
    folder.write("train.aux", with_word(with_word(aux, 0, 0, every_machine), 0, 1, every_machine));
  };
  EXPECT_TRUE(selects_from_files_as_from_memory(training_set, leftover_weights, on_another_machine));
}

TEST_F(RunFiles, ASolutionWithValuesThatNoRunGivesIsCorrupted) {
  write(Tmodel(training_set, scaled(plain)), "model.sol");
  const std::string written = folder.read("model.sol");
  const std::size_t function = line_with(written, "\"\"");
  ASSERT_EQ(lines_in(written).at(1), "2");  // the count of the factors of the scaling

  // The factors of the scaling, and the errors, the clipping and the class weights of a decision function. Each value
  // is in a form that the writer gives it, 15 decimals of a value that they keep or nan and inf, so that only its bound
  // refuses it: the same place reads 0.5 in that form.
  const Tedit edits[] = {{2, 0, "0.000000000000000"},
                         {2, 1, "-1.000000000000000"},
                         {function, 3, "-5.000000000000000"},
                         {function, 4, "-0.500000000000000"},
                         {function, 5, "inf"},
                         {function, 10, "nan"},
                         {function, 10, "inf"},
                         {function, 11, "nan"},
                         {function, 12, "inf"},
                         {function, 11, "-1.000000000000000"}};
  const auto error_of_reading = [&](const Tedit& edit) {
    folder.write("damaged.sol", with_word(written, edit.line, edit.word, edit.value));
    Tmodel model(training_set);
    return error_of([&] { read(model, "damaged.sol"); });
  };
  for (const Tedit& edit : edits) {
    SCOPED_TRACE(testing::Message() << edit.line << ' ' << edit.word << ' ' << edit.value);
    EXPECT_EQ(error_of_reading({edit.line, edit.word, "0.500000000000000"}), no_error);
    EXPECT_EQ(error_of_reading(edit), "File '" + folder.path("damaged.sol") + "' is corrupted.");
  }
}

// A line of a log names its grid point, which must be the one of its place. A line given twice shows as a line in the
// place of another, or as one line too many at the end.
TEST_F(RunFiles, DamagedRunFilesAreCorruptionFoundBeforeTheSelectionWrites) {
  Ttrain_control control = into_files(partitioned(plain, RANDOM_CHUNK_BY_SIZE, 50));
  control.solver_control.keep_solution = true;
  control.sol_train_filename = folder.path("solutions");
  Tmodel(training_set).train(control);
  constexpr int cells = 2, folds = 3, points = 9;
  ASSERT_EQ(lines_of("train.log"), cells * folds * points);

  std::map<std::string, std::string> sound;
  for (const std::string name : {"train.log", "train.aux", "solutions"}) sound[name] = folder.read(name);
  const auto with_line_twice = [&](unsigned line) {
    const std::string& log = sound["train.log"];
    std::size_t start = 0;
    for (unsigned i = 0; i < line; i++) start = log.find('\n', start) + 1;
    return log.substr(0, log.find('\n', start) + 1) + log.substr(start);
  };
  // The lines of a fold in the opposite order.
  const auto with_fold_reversed = [&](unsigned fold) {
    std::vector<std::string> lines;
    std::istringstream log(sound["train.log"]);
    for (std::string line; std::getline(log, line);) lines.push_back(line + "\n");
    std::reverse(lines.begin() + fold * points, lines.begin() + (fold + 1) * points);
    return std::accumulate(lines.begin(), lines.end(), std::string());
  };
  const std::string& aux = sound["train.aux"];
  const std::string& solutions = sound["solutions"];
  const std::pair<std::string, std::string> damaged_files[] = {
      {"train.log", with_line_twice(0)},
      {"train.log", with_line_twice(folds * points + 4)},
      {"train.log", with_fold_reversed(folds + 1)},
      {"train.log", sound["train.log"] + "0 \n"},
      {"train.aux", aux + "1 \n"},
      {"train.aux", aux.substr(0, aux.rfind('\n', aux.size() - 2) + 1)},  // the folds of the last cell cut short
      {"solutions", std::to_string(folds * points + 1) + solutions.substr(solutions.find(' '))},
      {"solutions", solutions + "0 \n"},
  };

  Tselect_control selection = from_files("model.sol");
  selection.sol_train_filename = folder.path("solutions");
  selection.log_select_filename = folder.path("select.log");
  selection.store_decision_functions_internally = true;
  Tmodel earlier(training_set, scaled(plain));
  const std::vector<double> earlier_predictions = earlier.predict(test_set);
  for (const auto& [name, content] : damaged_files) {
    for (const auto& [sound_name, sound_content] : sound) folder.write(sound_name, sound_content);
    folder.write(name, content);
    folder.write("select.log", "earlier\n");
    EXPECT_EQ(error_of([&] { earlier.select(selection); }), "File '" + folder.path(name) + "' is corrupted.");
    EXPECT_EQ(folder.read("select.log"), "earlier\n");
    EXPECT_TRUE(agree(earlier.predict(test_set), earlier_predictions));
    EXPECT_EQ(earlier.get_stored_grids().size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(folder.path("model.sol")));
    std::filesystem::remove(folder.path("model.sol"));
  }
  for (const auto& [name, content] : sound) folder.write(name, content);
  Tmodel(training_set).select(selection);
  EXPECT_EQ(lines_of("select.log"), 1 + cells * folds);
}

// The errors, times and rates of a log line are those that a run writes: errors of losses, or -1 for none, times of
// seconds and rates of cache hits. Each value is written in a form of the writer, so that only its
// bound refuses it: the same place reads 0.5.
TEST_F(RunFiles, ATrainLogWithValuesThatNoRunGivesIsCorrupted) {
  Tmodel(training_set).train(into_files(plain));
  const std::string log = folder.read("train.log");
  ASSERT_EQ(words_of(lines_in(log).at(4)).size(), 36U);
  // The errors stand from the 5th number on, the times of the training kernel from the 11th, the rates from the 15th,
  // the times of the validation kernel and the solver from the 17th, and the times no solver fills from the 34th.
  const Tedit edits[] = {{4, 7, "-0.5"}, {4, 7, "-5"},   {4, 7, "nan"},   {4, 7, "inf"},  {4, 4, "-0.5"},
                         {4, 8, "-inf"}, {4, 9, "nan"},  {4, 10, "-1"},   {4, 11, "inf"}, {4, 20, "nan"},
                         {4, 21, "-2"},  {4, 14, "1.5"}, {4, 15, "-0.5"}, {4, 14, "nan"}, {4, 33, "-1"},
                         {4, 7, "-2"},   {4, 5, "-2"}};
  const auto error_of_selecting = [&](const Tedit& edit) {
    folder.write("train.log", with_word(log, edit.line, edit.word, edit.value));
    std::filesystem::remove(folder.path("model.sol"));
    return error_of([&] { Tmodel(training_set).select(from_files("model.sol")); });
  };
  EXPECT_EQ(error_of_selecting({4, 7, "-1"}), no_error);  // a validation error that was not computed
  for (const Tedit& edit : edits) {
    SCOPED_TRACE(testing::Message() << edit.word << ' ' << edit.value);
    EXPECT_EQ(error_of_selecting({edit.line, edit.word, "0.5"}), no_error);
    EXPECT_EQ(error_of_selecting(edit), "File '" + folder.path("train.log") + "' is corrupted.");
    EXPECT_FALSE(std::filesystem::exists(folder.path("model.sol")));
  }
}

// Writers that follow the formats give the reals of a log 15 decimals, and so grid points and errors that this writer
// gives with more digits. A selection takes them as the values that they name: in each fold, the first point of the
// least rounded validation error, whose rounded errors the select log then holds with all their digits.
TEST_F(RunFiles, ATrainLogWithFifteenDecimalsIsSelectedFromAsItsValuesSay) {
  Ttrain_control control = into_files(partitioned(plain, RANDOM_CHUNK_BY_SIZE, 50));
  control.grid_control.max_gamma_unscaled = 1.0 / 3.0;
  control.grid_control.min_lambda_unscaled = std::pow(10.0, -3.5);
  Tmodel(training_set).train(control);
  const std::string written = folder.read("train.log"), log = in_15_decimals(written);
  folder.write("train.log", log);

  Tselect_control selection = from_files("model.sol");
  selection.log_select_filename = folder.path("select.log");
  ASSERT_EQ(error_of([&] { Tmodel(training_set).select(selection); }), no_error);

  constexpr int cells = 2, folds = 3, points = 9;
  const std::vector<std::string> lines = lines_in(log), written_lines = lines_in(written),
                                 selected = lines_in(folder.read("select.log"));
  ASSERT_EQ(lines.size(), cells * folds * points + 1U);
  ASSERT_EQ(selected.size(), cells * folds + 1U);
  const auto number = [](const std::string& line, std::size_t word) {
    return std::strtod(words_of(line).at(word).c_str(), nullptr);
  };
  // Gammas and lambdas that 15 decimals change.
  const auto is_rounded = [&](std::size_t word) {
    for (std::size_t line = 0; line < lines.size() - 1; line++)
      if (number(lines[line], word) != number(written_lines[line], word)) return true;
    return false;
  };
  ASSERT_TRUE(is_rounded(0) && is_rounded(3));

  for (int block = 0; block < cells * folds; block++) {
    SCOPED_TRACE(block);
    int best = block * points;
    for (int line = best; line < (block + 1) * points; line++)
      if (number(lines[line], 7) < number(lines[best], 7)) best = line;
    const std::string& chosen = selected[block];
    // The gamma, the lambda and the three validation errors.
    for (const std::size_t word : {0, 3})
      EXPECT_EQ(formatted("%3.15f", number(chosen, word)), words_of(lines[best])[word]) << word;
    for (const std::size_t word : {7, 8, 9}) EXPECT_EQ(number(chosen, word), number(lines[best], word)) << word;
  }
  EXPECT_NO_THROW(Tmodel(training_set).predict(test_set, test_of("model.sol")));
}

// Whatever a selection will fail on, it finds before it changes a file or the model, so that the selection which
// follows a mend writes as if it came first.
TEST_F(RunFiles, ASelectionThatCannotWriteALogLeavesEveryFileAndTheModelAsTheyWere) {
  Tmodel(training_set).train(into_files(plain));
  Tmodel model(training_set, plain), twin(training_set, plain);
  write(model, "model.sol");
  write(model, "twin model.sol");
  std::filesystem::create_directory(folder.path("folder"));
  const std::string unwritable[] = {folder.path("folder"), folder.path("missing/log"), "/dev/full"};
  constexpr int folds = 3;

  const auto selection = [&](bool from_logs, const std::string& solution, const std::string& log,
                             const std::string& summary) {
    Tselect_control control = from_logs ? from_files(solution) : in_memory();
    control.sol_filename = folder.path(solution);
    control.append_decision_functions = control.store_decision_functions_internally = true;
    control.log_select_filename = log;
    control.summary_log_filename = summary;
    return control;
  };
  const auto state_of = [&](const std::string& name) {
    return std::filesystem::exists(folder.path(name)) ? folder.read(name) : "none";
  };

  // The second selection from memory appends to the decision functions of the first, while one from files replaces
  // them, and so does not need the training run in memory.
  for (const bool from_logs : {false, true}) {
    const std::string solution = from_logs ? "model.sol" : "new.sol";
    const std::string before = state_of(solution);
    const std::string functions = record_of(model.get_decision_function_manager());
    for (const std::string& bad : unwritable)
      for (const bool is_summary : {false, true}) {
        SCOPED_TRACE(bad + (is_summary ? " as summary" : " as select log"));
        folder.write("select.log", "earlier\n");
        folder.write("summary", "earlier\n");
        const Tselect_control control = is_summary ? selection(from_logs, solution, folder.path("select.log"), bad)
                                                   : selection(from_logs, solution, bad, folder.path("summary"));
        EXPECT_TRUE(contains(error_of([&] { model.select(control); }), "File '" + bad + "' cannot be"));
        EXPECT_EQ(state_of(solution), before);
        EXPECT_EQ(folder.read("select.log") + folder.read("summary"), "earlier\nearlier\n");
        EXPECT_EQ(record_of(model.get_decision_function_manager()), functions);
      }

    model.select(selection(from_logs, solution, folder.path("select.log"), ""));
    twin.select(selection(from_logs, "twin " + solution, "", ""));
    EXPECT_EQ(folder.read(solution), folder.read("twin " + solution));
    EXPECT_EQ(lines_of("select.log"), 1 + folds);
    EXPECT_EQ(record_of(model.get_decision_function_manager()), record_of(twin.get_decision_function_manager()));
    EXPECT_EQ(model.decision_functions_size(), from_logs ? 3U : 6U);
  }
}

// A solution file and a model vote all their tasks by the rule of one type of tasks.
TEST_F(RunFiles, DecisionFunctionsOfAnotherTypeOfTasksAreNotAppended) {
  const Tdataset classes = stripes(90, 3, 1);
  const Ttrain_control all_versus_all = search_with(SVM_HINGE_2D);
  Tselect_control selection = from_files("model.sol");
  Tmodel(classes).train(into_files(plain));
  Tmodel(classes).select(selection);
  const std::string regression = folder.read("model.sol");

  Tmodel(classes).train(into_files(all_versus_all));
  EXPECT_TRUE(contains(error_of([&] { Tmodel(classes).select(selection); }), "type of tasks"));
  EXPECT_EQ(folder.read("model.sol"), regression);

  Tmodel model(classes, all_versus_all);
  read(model, "model.sol");
  const std::string functions = record_of(model.get_decision_function_manager());
  Tselect_control appending = in_memory();
  appending.append_decision_functions = true;
  EXPECT_TRUE(contains(error_of([&] { model.select(appending); }), "type of tasks"));
  EXPECT_EQ(record_of(model.get_decision_function_manager()), functions);
}

}  // namespace nimbar::test
