#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/host.h"
#include "library/process.h"
#include "library/stages.h"
#include "support/host_edits.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

// The stage writes every digit of its predictions, so that they come back as the very doubles.
testing::AssertionResult agree(const std::string& results, const Trows& predictions) {
  std::istringstream values(results);
  for (unsigned i = 0; i < predictions.size(); i++)
    for (unsigned slot = 0; slot < predictions[i].size(); slot++) {
      double value = 0.0;
      if (!(values >> value)) return testing::AssertionFailure() << "results end before sample " << i;
      if (value != predictions[i][slot])
        return testing::AssertionFailure()
               << "sample " << i << " slot " << slot << ": " << value << " for " << predictions[i][slot];
    }
  return testing::AssertionSuccess();
}

// Points of a 4 x 4 lattice, most of them taken many times, in two halves that overlap. The errors of the folds are
// then a few small fractions, and different grid points have means that are mathematically equal.
Tsamples on_lattice(unsigned size, unsigned seed) {
  Tsamples samples = samples_of(
      [](double x, double, double noise) { return std::floor(4 * x) + 1.2 * noise > 1.6 ? 1 : -1; }, size, seed);
  for (double& coordinate : samples.coordinates) coordinate = std::floor(4 * coordinate);
  return samples;
}

// A selection from files trains the chosen grid points anew, and so the handle is made to.
TEST(Tools, ThreeProcessesPredictWhatOneHandleDoes) {
  const Tsamples training = samples_of(three_regions, 150), test_set = samples_of(three_regions, 100, 2);
  const Tmodel model(training, "MC OvA_ls");
  model.set("VORONOI", "4 60");
  model.set("STORE_SOLUTIONS_INTERNALLY", "0");
  model.learn();

  const Tscratch_folder folder;
  ASSERT_TRUE(run_stages(folder, model, training, test_set));

  // Their solution file ends with the decision functions, and leaves the configuration of a handle alone.
  const Tmodel reader(training, "MC OvA_ls");
  size_t length = 1;
  ASSERT_EQ(nimbar_svm_read_solution(reader.handle, folder.path("model.sol").c_str(), &length, nullptr), reader.handle);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(reader.get("FOLDS"), "2");

  const Trows in_memory = model.test(test_set).predictions, from_file = reader.test(test_set).predictions;
  ASSERT_EQ(in_memory.at(0).size(), 1 + 3);
  EXPECT_TRUE(agree(folder.read("results"), in_memory));
  EXPECT_EQ(from_file, in_memory);
}

// Here several grid points have mean errors that are equal on paper. A selection in memory settles their tie by the
// last bits of the means, or by its further keys. Errors rounded in the log would give those means other last bits.
TEST(Tools, ThreeProcessesBreakTiesOfEqualMeansAsOneHandleDoes) {
  const Tsamples training = on_lattice(60, 3), test_set = on_lattice(30, 103);
  for (const std::string select_method : {"0", "1"}) {
    SCOPED_TRACE("select method " + select_method);
    const Tmodel model(training, "MC", {{"GAMMA_STEPS", "5"}, {"LAMBDA_STEPS", "5"}, {"FOLDS", "5"}});
    model.set("RETRAIN_METHOD", select_method);
    model.learn();

    const Tscratch_folder folder;
    ASSERT_TRUE(run_stages(folder, model, training, test_set));
    EXPECT_TRUE(agree(folder.read("results"), model.test(test_set).predictions));
  }
}

TEST(Tools, RefuseAPipeForASolutionFileRatherThanWaitForIt) {
  const Tsamples training = samples_of(three_regions, 60);
  const Tmodel model(training, "MC");
  const Tscratch_folder folder;
  folder.write("train.csv", csv_of(training));
  ASSERT_TRUE(run_tool(folder, "train" + model.line(1) + " train.csv train.log"));
  ASSERT_EQ(mkfifo(folder.path("model.sol").c_str(), 0600), 0);

  for (const std::string& stage : {"select" + model.line(2) + " train.csv train.log select.log model.sol",
                                   "test" + model.line(3) + " train.csv model.sol train.csv test.log results"}) {
    const int status = tool_status(folder, stage + " >/dev/null", "20");
    constexpr int timed_out = 124;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != timed_out) << stage;
  }
}

TEST(Tools, RefuseAPipeForAFileOfTheTrainingRunRatherThanWaitForIt) {
  const Tsamples training = samples_of(three_regions, 60);
  const Tmodel model(training, "MC");
  const Tscratch_folder folder;
  ASSERT_TRUE(run_stages(folder, model, training, training));
  folder.write("piped_aux.log", folder.read("train.log"));
  folder.write("piped_log.aux", folder.read("train.aux"));

  for (const std::string pipe : {"piped_aux.aux", "piped_log.log"}) {
    ASSERT_EQ(mkfifo(folder.path(pipe).c_str(), 0600), 0);
    const std::string log = pipe.substr(0, pipe.size() - 4) + ".log";
    const int status =
        tool_status(folder, "select" + model.line(2) + " train.csv " + log + " select.log new.sol >output", "20");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << pipe;
    EXPECT_TRUE(
        contains(folder.read("output"), "File '" + pipe + "' cannot be opened. A selection needs a regular file."));
  }
}

// The stages read a solution file as the flat functions do: the last line end may be gone, but every count must be met,
// and after the decision functions there is white space, or the configuration and the caller's bytes.
TEST(Tools, TheTestStageReadsOnlyWhatAWriterCouldHaveMade) {
  const Tsamples training = samples_of(three_regions, 90), test_set = samples_of(three_regions, 40, 2);
  const Tmodel model(training, "MC", {{"GAMMA_STEPS", "3"}, {"LAMBDA_STEPS", "3"}, {"FOLDS", "3"}});
  model.learn();
  const Tscratch_folder folder;
  ASSERT_TRUE(run_stages(folder, model, training, test_set));
  const std::string expected = folder.read("results");
  nimbar_svm_write_solution(model.handle, folder.path("flat.sol").c_str(), 5,
                            reinterpret_cast<const unsigned char*>("bytes"));

  const auto predicts_alike = [&](const std::string& content) {
    folder.write("damaged.sol", content);
    std::remove(folder.path("results").c_str());
    return run_tool(folder, "test" + model.line(3) + " train.csv damaged.sol test.csv test.log results >/dev/null") &&
           folder.read("results") == expected;
  };
  for (const std::string& content : {folder.read("model.sol"), folder.read("flat.sol")}) {
    // Unscaled, so the count of the decision functions of each cell begins the second line.
    ASSERT_TRUE(content.starts_with("0 \n3 ")) << content.substr(0, 20);
    EXPECT_TRUE(predicts_alike(content));
    EXPECT_TRUE(predicts_alike(without_last_line_end(content)));
    for (const char* folds : {"1", "2"}) EXPECT_FALSE(predicts_alike("0 \n" + (folds + content.substr(4)))) << folds;
    EXPECT_FALSE(predicts_alike(content + "0 \n"));
  }
  EXPECT_TRUE(predicts_alike(folder.read("model.sol") + "\n \n"));
}

// A selection from files that appends to a file of the flat functions keeps what they stored after the decision
// functions, so that they give it back.
TEST(Tools, ASelectionKeepsTheTrailerOfTheFileItAppendsTo) {
  const Tsamples training = samples_of(three_regions, 60);
  const Tmodel model(training, "MC");
  model.set("NOTE", "kept");
  model.learn();
  const Tscratch_folder folder;
  folder.write("train.csv", csv_of(training));
  nimbar_svm_write_solution(model.handle, folder.path("model.sol").c_str(), 5,
                            reinterpret_cast<const unsigned char*>("bytes"));
  ASSERT_TRUE(run_tool(folder, "train" + model.line(1) + " train.csv train.log"));
  ASSERT_TRUE(run_tool(folder, "select" + model.line(2) + " train.csv train.log select.log model.sol"));

  const Tmodel reader(training, "MC");
  size_t length = 0;
  char* data = nullptr;
  ASSERT_EQ(nimbar_svm_read_solution(reader.handle, folder.path("model.sol").c_str(), &length, &data), reader.handle);
  EXPECT_EQ(std::string(std::unique_ptr<char[]>(data).get(), length), "bytes");
  EXPECT_EQ(reader.get("NOTE"), "kept");
  const Trows alone = model.test(training).predictions, twice = reader.test(training).predictions;
  ASSERT_EQ(twice.at(0).size(), 2 * alone.at(0).size() - 1);
}

// A training run names the threads it asked for, which another process may not have. A working set this small is
// selected in one thread anyway.
TEST(Tools, ASelectionOnFewerProcessorsReadsTheFilesOfATrainingOnMore) {
  const std::set<int> all = allowed_processors();
  if (all.size() == 1) GTEST_SKIP() << "The training needs more processors than the selection.";
  const Tsamples training = samples_of(three_regions, 60);
  const Tmodel model(training, "MC");
  model.set("THREADS", std::to_string(all.size()));
  const Tscratch_folder folder;
  ASSERT_TRUE(run_training(folder, model, training));

  confine_to({*all.begin()});
  const bool selected = run_selection(folder, model, "model.sol");
  confine_to(all);
  EXPECT_TRUE(selected);
}

// Without a writer at its other end, opening a pipe would wait for ever.
TEST(Tools, RefuseAPipeForADataFileRatherThanWaitForIt) {
  const Tsamples training = samples_of(three_regions, 60);
  const Tmodel model(training, "MC");
  const Tscratch_folder folder;
  ASSERT_TRUE(run_stages(folder, model, training, training));
  for (const char* name : {"pipe.csv", "pipe.lsv.gz"}) ASSERT_EQ(mkfifo(folder.path(name).c_str(), 0600), 0);

  const std::pair<std::string, std::string> cases[] = {
      {"train" + model.line(1) + " pipe.csv pipe.log", "pipe.csv"},
      {"select" + model.line(2) + " pipe.csv train.log select.log model.sol", "pipe.csv"},
      {"test" + model.line(3) + " train.csv model.sol pipe.lsv.gz test.log results", "pipe.lsv.gz"},
  };
  for (const auto& [stage, pipe] : cases) {
    const int status = tool_status(folder, stage + " >output", "20");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << stage;
    const std::string refusal = "File '" + pipe + "' cannot be opened. A data set needs a regular file.";
    EXPECT_TRUE(contains(folder.read("output"), refusal));
  }
}

// Runs `stage` while writes beyond `bytes` fail, or end the process where `ended` is set.
int status_on_a_full_disk(const Tscratch_folder& folder, const std::string& stage, rlim_t bytes, bool ended) {
  const auto usual = std::signal(SIGXFSZ, ended ? SIG_DFL : SIG_IGN);
  const Tresource_limit limit(RLIMIT_FSIZE, bytes);
  const int status = tool_status(folder, stage + " >/dev/null");
  std::signal(SIGXFSZ, usual);
  return status;
}

// A training run writes four files, which take their places only once it has succeeded, and all at once: if the run is
// ended on the way, the four are as they were, or they hold a whole run from which a selection can be made.
TEST(Tools, TrainingThatFailsOrIsEndedLeavesItsFilesAsTheyWere) {
  const Tsamples training = samples_of(two_halves, 200);
  const Tmodel model(training, "MC", {});
  const Tscratch_folder folder;
  folder.write("train.csv", csv_of(training));
  const std::string outputs = " train.csv train.log summary.log train.sol", files = outputs + " >/dev/null";
  const std::string stage = "train" + model.line(1);
  ASSERT_TRUE(run_tool(folder, stage + files));
  const std::vector<std::string> names = {"train.aux", "train.log", "summary.log", "train.sol"};
  const auto contents = [&] {
    std::vector<std::string> texts;
    for (const std::string& name : names) texts.push_back(folder.read(name));
    return texts;
  };
  const std::vector<std::string> old = contents();

  // Each fails with the status of an error, which the stage reports.
  std::vector<std::string> failing = {" -s 0.5", " -P 4 1 1 1"};
  if (!SANITIZED) failing.emplace_back(" -P 2 2147483647");  // a sanitizer ends the process at so large a request
  for (const std::string& options : failing) {
    const int status = tool_status(folder, stage + options + " train.csv train.log summary.log train.sol >output");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << options;
    EXPECT_TRUE(contains(folder.read("output"), "ERROR")) << options;
    EXPECT_TRUE(contents() == old) << options;
  }
  for (const rlim_t bytes : {1000, 100000})
    for (const bool ended : {false, true}) {
      EXPECT_NE(status_on_a_full_disk(folder, stage + files, bytes, ended), 0) << bytes;
      EXPECT_TRUE(contents() == old) << bytes;
    }

  // Neither file of the run may change where the other cannot be written.
  std::filesystem::create_directory(folder.path("folder.log"));
  folder.write("folder.aux", "old");
  std::filesystem::create_directory(folder.path("other.aux"));
  folder.write("other.log", "old");
  for (const char* log : {"folder.log", "other.log"})
    EXPECT_NE(tool_status(folder, stage + " train.csv " + log + " >/dev/null"), 0) << log;
  EXPECT_EQ(folder.read("folder.aux") + folder.read("other.log"), "oldold");

  // At this display level the stage prints a line for each grid point of each fold, and so its lines mark points all
  // over its run, where the signals are sent.
  const std::string printing = stage + " -d 2" + outputs;
  const Tprinted_run whole = tool_signalled_at(folder, printing);
  ASSERT_TRUE(whole.succeeded());
  ASSERT_GE(whole.lines, 5 * 10 * 10);
  const auto line_count = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  unsigned sent = 0, interrupted = 0;
  for (const int signal : {SIGINT, SIGTERM})
    for (const Tsignal_point& point : points_across(whole, 16)) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " at line " + std::to_string(point.line) + " and " +
                   std::to_string(point.seconds) + " s");
      const std::vector<std::string> before = contents();
      const Tprinted_run run = tool_signalled_at(folder, printing, signal, point);
      sent++;
      if (run.succeeded()) continue;
      interrupted++;
      const std::vector<std::string> found = contents();
      if (found == before) continue;
      // The times in both make every run write them anew.
      EXPECT_TRUE(found[1] != before[1]);
      EXPECT_TRUE(found[2] != before[2]);
      EXPECT_EQ(line_count(found[2]), line_count(before[2]));
      EXPECT_TRUE(run_tool(folder, "select" + model.line(2) + " train.csv train.log select.log model.sol >/dev/null"));
    }
  // A signal that comes after the run checks nothing.
  EXPECT_GT(2 * interrupted, sent);
}

// A selection that is ended on the way leaves its select log, its solution file and its summary log all as they were,
// or all with its additions, whole. It selects in cells, and at this display level prints lines for every fold of each,
// so that its lines mark points all over its run, where the signals are sent.
TEST(Tools, SelectionThatIsEndedLeavesItsFilesAllOldOrAllNew) {
  const Tsamples training = samples_of(two_halves, 200);
  const Tmodel model(training, "MC", {{"VORONOI", "1 20"}});
  const Tscratch_folder folder;
  ASSERT_TRUE(run_training(folder, model, training));
  const std::string stage = "select" + model.line(2) + " -d 3 train.csv train.log select.log model.sol summary.log";
  const Tprinted_run whole = tool_signalled_at(folder, stage);
  ASSERT_TRUE(whole.succeeded());
  ASSERT_GE(whole.lines, 200 / 20 * 5);

  unsigned sent = 0, interrupted = 0;
  for (const int signal : {SIGINT, SIGTERM})
    for (const Tsignal_point& point : points_across(whole, 16)) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " at line " + std::to_string(point.line) + " and " +
                   std::to_string(point.seconds) + " s");
      const std::string log = folder.read("select.log"), solution = folder.read("model.sol"),
                        summary = folder.read("summary.log");
      const Tprinted_run run = tool_signalled_at(folder, stage, signal, point);
      sent++;
      if (run.succeeded()) continue;
      interrupted++;
      const bool has_added = folder.read("select.log") != log;
      EXPECT_EQ(folder.read("model.sol") != solution, has_added);
      EXPECT_EQ(folder.read("summary.log") != summary, has_added);
      const std::string test = "test" + model.line(3) + " train.csv model.sol train.csv test.log results >/dev/null";
      EXPECT_TRUE(!has_added || run_tool(folder, test));
    }
  // A signal that comes after the run checks nothing.
  EXPECT_GT(2 * interrupted, sent);
}

// The results take their places only with those of the summary log.
TEST(Tools, TestThatFailsLeavesItsResultsAsTheyWere) {
  const Tsamples training = samples_of(three_regions, 90), test_set = samples_of(three_regions, 200, 2);
  const Tmodel model(training, "MC");
  const Tscratch_folder folder;
  ASSERT_TRUE(run_stages(folder, model, training, test_set));
  const std::string stage = "test" + model.line(3) + " train.csv model.sol test.csv test.log ";
  ASSERT_TRUE(run_tool(folder, stage + "results summary.log >/dev/null"));
  const std::string results = folder.read("results"), summary = folder.read("summary.log");
  ASSERT_GT(results.size(), 1000);

  for (const bool ended : {false, true}) {
    EXPECT_NE(status_on_a_full_disk(folder, stage + "results summary.log", 1000, ended), 0);
    EXPECT_TRUE(folder.read("results") + folder.read("summary.log") == results + summary);
    EXPECT_NE(status_on_a_full_disk(folder, stage + "new_results", 1000, ended), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path("new_results")));
  }

  // Here only the addition to the summary log finds the disk full, once the results for other samples are complete.
  constexpr rlim_t limit = 100000;
  ASSERT_LT(results.size(), limit);
  folder.write("summary.log", std::string(limit - 10, 'x'));
  folder.write("other.csv", csv_of(samples_of(three_regions, 200, 3)));
  const std::string other = "test" + model.line(3) + " train.csv model.sol other.csv test.log results summary.log";
  EXPECT_NE(status_on_a_full_disk(folder, other, limit, false), 0);
  EXPECT_TRUE(folder.read("results") == results);
}

// The stages of several runs at once share their logs and one solution file that each selection adds to, while the user
// adds lines of his own with `>>`. Every run keeps its addition, and the user's lines stay.
TEST(Tools, StagesAtOnceOnOneLogKeepEveryAddition) {
  const Tsamples training = samples_of(three_regions, 60);
  const Tmodel model(training, "MC");
  const Tscratch_folder folder;
  ASSERT_TRUE(run_training(folder, model, training));
  folder.write("test.csv", csv_of(training));
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) found++;
    return found;
  };
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  ASSERT_TRUE(run_tool(folder, "select" + model.line(2) + " train.csv train.log alone.log alone.sol >/dev/null"));
  const Tmodel reader(training, "MC");
  const auto slots_of = [&](const std::string& solution) {
    nimbar_svm_read_solution(reader.handle, folder.path(solution).c_str(), nullptr, nullptr);
    return reader.test(training).predictions.at(0).size();
  };
  const std::size_t slots_alone = slots_of("alone.sol");
  ASSERT_GT(slots_alone, 1);

  folder.write("summary.log", "old\n");
  constexpr unsigned runs = 6, user_lines = 300;
  const auto at_once = [&](const std::string& stage, const std::string& files) {
    std::string script = "(for i in $(seq " + std::to_string(user_lines) + "); do echo \"" + stage.substr(0, 6) +
                         " user line $i\" >> summary.log; done) & ";
    for (unsigned run = 0; run < runs; run++)
      script += "('" TOOLS_DRIVER "' " + stage + " " + files + " summary.log >/dev/null && echo ended" +
                std::to_string(run) + " >> status) & ";
    return std::system(("cd '" + folder.path() + "' && { " + script + "wait; }").c_str()) == 0;
  };
  ASSERT_TRUE(at_once("select" + model.line(2), "train.csv train.log select.log model.sol"));
  ASSERT_TRUE(at_once("test  " + model.line(3), "train.csv model.sol test.csv test.log results"));
  EXPECT_EQ(count(folder.read("status"), "ended"), 2 * runs);

  const std::string summary = folder.read("summary.log");
  EXPECT_EQ(count(summary, "select full time"), runs);
  EXPECT_EQ(count(summary, "test set size"), runs);
  for (const char* stage : {"select", "test  "})
    for (unsigned line = 1; line <= user_lines; line++)
      EXPECT_EQ(
          count(summary, std::string("\n").append(stage).append(" user line ").append(std::to_string(line) + "\n")), 1)
          << stage << line;
  EXPECT_EQ(lines(folder.read("select.log")), runs * lines(folder.read("alone.log")));
  EXPECT_EQ(slots_of("model.sol"), runs * (slots_alone - 1) + 1);
}

// Every file in the folder but `except`, with its content; a link with the content of its file.
std::map<std::string, std::string> files_in(const Tscratch_folder& folder, const std::string& except) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename();
    if (name != except) files[name] = folder.read(name);
  }
  return files;
}

// An output named for an input would replace what this stage or the next one reads. Only a solution file that a
// selection extends is read and rewritten on purpose.
TEST(Tools, AStageRefusesAnOutputNamedForAnInputBeforeAnyWork) {
  const Tsamples training = samples_of(three_regions, 60);
  const Tmodel model(training, "MC");
  const Tscratch_folder folder;
  ASSERT_TRUE(run_stages(folder, model, training, samples_of(three_regions, 30, 2)));
  std::filesystem::create_symlink("model.sol", folder.path("linked.sol"));
  std::filesystem::create_hard_link(folder.path("model.sol"), folder.path("hard.sol"));
  folder.write("damaged.csv", "no data\n");

  const std::string train = "train" + model.line(1) + " train.csv train.log ";
  const std::string select = "select" + model.line(2) + " train.csv train.log ";
  const std::string test = "test" + model.line(3) + " train.csv model.sol test.csv test.log ";
  const std::pair<std::string, std::string> cases[] = {
      {test + "model.sol", "model.sol"},
      {test + "test.csv", "test.csv"},
      {test + "linked.sol", "linked.sol"},
      {test + "hard.sol", "hard.sol"},
      {select + "train.log model.sol", "train.log"},
      {train + "summary.log train.csv", "train.csv"},
      // Before any data are read.
      {"select" + model.line(2) + " damaged.csv train.log train.log model.sol", "train.log"},
      {"test" + model.line(3) + " damaged.csv model.sol damaged.csv test.log hard.sol", "hard.sol"},
  };
  for (const auto& [stage, output] : cases) {
    SCOPED_TRACE(stage);
    const std::map<std::string, std::string> old = files_in(folder, "output");
    const int status = tool_status(folder, stage + " >output");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_TRUE(
        contains(folder.read("output"), "File '" + output + "' is named for an input and an output of one run."));
    EXPECT_TRUE(files_in(folder, "output") == old);
  }

  const std::string solution = folder.read("model.sol");
  EXPECT_TRUE(run_tool(folder, select + "select.log model.sol >/dev/null"));
  EXPECT_TRUE(folder.read("model.sol").size() > solution.size());
}

}  // namespace
}  // namespace nimbar::test
