#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <tuple>

#include "library/host.h"
#include "library/process.h"
#include "library/stages.h"
#include "support/decimal_comma.h"
#include "support/gzip.h"
#include "support/host_edits.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

const Tsamples wave = samples_of(noisy_wave, 60);
const std::string caller_data("\n \0\"\xff", 5);

// Settings of a model, and the data that it learns from.
struct Tsetup {
  std::string scenario;
  Tsamples data;
  std::string voronoi;
  std::string scale;
  Tkeys keys = {};
};

// Learns as a selection from files does, which trains the chosen grid points anew.
void learn_as_from_files(const Tmodel& source, const Tsetup& setup) {
  source.set("VORONOI", setup.voronoi);
  source.set("SCALE", setup.scale);
  for (const auto& [key, value] : setup.keys) source.set(key, value);
  source.set("STORE_SOLUTIONS_INTERNALLY", "0");
  source.learn();
}

class SolutionFiles : public testing::Test {
 protected:
  SolutionFiles() {
    model.set("SCALE", "1");
    model.set("NOTE", "kept as it is");
    model.learn();
  }

  std::string store(const Tmodel& source, const std::string& name, const std::string& bytes = caller_data) const {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    nimbar_svm_write_solution(source.handle, folder.path(name).c_str(), bytes.size(), data);
    return folder.read(name);
  }

  int restore(int handle, const std::string& name) {
    size_t length = 0;
    char* data = nullptr;
    handle = nimbar_svm_read_solution(handle, folder.path(name).c_str(), &length, &data);
    restored_data.assign(std::unique_ptr<char[]>(data).get(), length);
    return handle;
  }

  // A full file makes a new handle, which takes the scenario of the setup if the file has no configuration. The other
  // kind is read into a handle that holds the data. None if the file is refused.
  std::unique_ptr<Tmodel> restored_from(const std::string& name, const Tsetup& setup, bool has_configuration) {
    if (name.find(".fsol") != std::string::npos) {
      const int handle = restore(0, name);
      if (handle <= 0) return nullptr;
      auto restored = std::make_unique<Tmodel>(handle);
      if (!has_configuration) restored->set("SCENARIO", setup.scenario);
      return restored;
    }
    auto restored = std::make_unique<Tmodel>(setup.data, setup.scenario);
    return restore(restored->handle, name) == restored->handle ? std::move(restored) : nullptr;
  }

  void expect_same_model(const Tmodel& restored) const {
    EXPECT_EQ(restored.get("NOTE"), "kept as it is");
    const Trows expected = model.test(wave).predictions, found = restored.test(wave).predictions;
    EXPECT_EQ(found, expected);
  }

  const Tscratch_folder folder;
  const Tmodel model{wave, "LS"};
  std::string restored_data;
};

TEST_F(SolutionFiles, FullFileRestoresModelConfigurationAndCallerData) {
  const std::string content = store(model, "a.fsol");
  EXPECT_TRUE(content.ends_with("\n\n5 \n" + caller_data + "\n"));
  folder.write("a.fsol.gz", compressed(content));

  for (const char* name : {"a.fsol", "a.fsol.gz"}) {
    expect_same_model(Tmodel(restore(0, name)));
    EXPECT_EQ(restored_data, caller_data);
  }
  const Tmodel other(samples_of(three_regions, 10), "MC");
  EXPECT_EQ(restore(other.handle, "a.fsol"), other.handle);
  expect_same_model(other);
}

// Who writes the file: the flat functions, with or without bytes of the caller, or a selection from the files of a
// training run, which adds no trailer.
struct Twriter {
  const char* name;
  bool flat;
  std::string bytes;
};
const Twriter writers[] = {
    {"flat functions", true, "bytes"}, {"flat functions without bytes", true, ""}, {"stages", false, ""}};

// What a host may do to a file before it passes it back, and whether it compresses it then.
struct Thost_edit {
  const char* name;
  std::string (*edit)(const std::string&);  // none: the file stays as written
  bool compressed = false;
};
const Thost_edit host_edits[] = {{"as written", nullptr},
                                 {"Windows line ends", with_windows_line_ends},
                                 {"Windows line ends, compressed", with_windows_line_ends, true},
                                 {"trailing blanks cut", with_trailing_blanks_cut},
                                 {"last line end cut", without_last_line_end}};

// The rows of which some value has other bits.
unsigned rows_that_differ(const Trows& found, const Trows& expected) {
  unsigned differing = 0;
  for (unsigned i = 0; i < std::max(found.size(), expected.size()); i++) {
    const bool same = i < found.size() && i < expected.size() && found[i].size() == expected[i].size() &&
                      std::memcmp(found[i].data(), expected[i].data(), found[i].size() * sizeof(double)) == 0;
    differing += !same;
  }
  return differing;
}

// Every cell kind with a regression, and with votes of classifiers that are averaged, where the 15th digit of one task
// can turn a near tie; and every other scenario with some cell kind. Half of them scaled.
std::vector<Tsetup> setups_of_every_scenario_and_cell_kind() {
  const Tsamples wave_120 = samples_of(noisy_wave, 120), regions = samples_of(three_regions, 120),
                 halves = samples_of(two_halves, 120);
  const char* cell_kinds[] = {"0", "1 30", "2 4", "3 0.3", "4 30", "5 30 0.5 120 1", "6 30"};
  std::vector<Tsetup> setups;
  for (const char* voronoi : cell_kinds)
    for (const auto& [scenario, data] : {std::pair{"LS", &wave_120}, std::pair{"MC OvA_hinge", &regions}})
      setups.push_back({scenario, *data, voronoi, setups.size() % 4 < 2 ? "1" : "0"});
  // Of the several weights or levels, one is selected.
  const Tkeys second_weight = {{"WEIGHT_NUMBER", "2"}};
  const std::tuple<const char*, const Tsamples*, Tkeys> others[] = {
      {"MC AvA_hinge", &regions, {}},   {"MC OvA_ls", &regions, {}},     {"MC AvA_ls", &regions, {}},
      {"NPL 1 0.1", &halves, {}},       {"ROC", &halves, second_weight}, {"QT", &wave_120, second_weight},
      {"EX", &wave_120, second_weight}, {"BS 2 3 60", &halves, {}},      {"BS 1 3 60", &wave_120, {}}};
  for (unsigned k = 0; k < std::size(others); k++) {
    const auto& [scenario, data, keys] = others[k];
    setups.push_back({scenario, *data, cell_kinds[(k + 1) % std::size(cell_kinds)], k % 2 == 0 ? "1" : "0", keys});
  }
  return setups;
}

// Every value that a prediction is computed from comes back as the very same double, so a model restored from either
// kind of file gives the bits of the model in memory, and no near tie of a vote goes the other way: whoever wrote the
// file, and whatever a host did to its lines.
TEST_F(SolutionFiles, EveryModelPredictsBitForBitAsItWasAfterATripThroughAFileThatAHostChanged) {
  for (const Tsetup& setup : setups_of_every_scenario_and_cell_kind()) {
    SCOPED_TRACE(setup.scenario + ", VORONOI " + setup.voronoi + ", SCALE " + setup.scale);
    const Tmodel source(setup.data, setup.scenario);
    source.set("NOTE", "kept as it is");
    learn_as_from_files(source, setup);
    const Trows expected = source.test(setup.data).predictions;
    const Tscratch_folder run_folder;
    ASSERT_TRUE(run_training(run_folder, source, setup.data, setup.scale == "1"));

    for (const std::string type : {".sol", ".fsol"}) {
      ASSERT_TRUE(run_selection(run_folder, source, "stages" + type));
      for (const Twriter& writer : writers) {
        const std::string content =
            writer.flat ? store(source, "flat" + type, writer.bytes) : run_folder.read("stages" + type);
        for (const Thost_edit& edit : host_edits) {
          const std::string changed = edit.edit != nullptr ? edit.edit(content) : content;
          ASSERT_TRUE(edit.edit == nullptr || changed != content) << edit.name;
          const std::string name = "edited" + type + (edit.compressed ? ".gz" : "");
          folder.write(name, edit.compressed ? compressed(changed) : changed);
          const std::string trip = std::string(writer.name) + ", " + edit.name + ", " + type;
          const std::unique_ptr<Tmodel> restored = restored_from(name, setup, writer.flat);
          ASSERT_NE(restored, nullptr) << trip;
          EXPECT_EQ(restored_data, writer.bytes) << trip;
          if (writer.flat) {
            EXPECT_EQ(restored->get("NOTE"), "kept as it is") << trip;
          }
          EXPECT_EQ(rows_that_differ(restored->test(setup.data).predictions, expected), 0u)
              << trip << ", rows of " << expected.size();
        }
      }
    }
  }
}

// The caller's bytes may end in line ends of their own, which must not make up for a length that was changed.
TEST_F(SolutionFiles, CallerBytesComeBackExactlyOrNotAtAll) {
  const std::string bytes = "line one\nline two\n";
  const std::string content = store(model, "a.fsol", bytes);
  const std::size_t length = content.rfind("\n18 \n") + 1;
  ASSERT_EQ(content.substr(length + 4), bytes + "\n");
  folder.write("lowered.fsol", content.substr(0, length) + "17" + content.substr(length + 2));
  folder.write("windows.fsol", with_windows_line_ends(content));
  for (const char* name : {"lowered.fsol", "windows.fsol"}) {
    std::string report = output_of([&] { EXPECT_EQ(restore(0, name), -1) << name; });
    EXPECT_TRUE(contains(report, std::string(name) + "' is corrupted.")) << report;
  }
}

TEST_F(SolutionFiles, FileWithoutSamplesNeedsAHandleThatHasThem) {
  nimbar_svm_write_solution(model.handle, folder.path("a.sol").c_str(), 7, nullptr);
  EXPECT_TRUE(folder.read("a.sol").ends_with("\n\n0 \n\n"));
  // Said at display level 0 too, which the options of the model leave in force.
  const std::string report = output_of([&] { EXPECT_EQ(restore(0, "a.sol"), -1); });
  EXPECT_TRUE(contains(report, "Trying to data from file but it is not there\n"));
  EXPECT_TRUE(report.ends_with("\nShould not happen!! nimbar_svm_read_solution\n")) << report;

  const Tmodel same_data(wave, "MC");
  EXPECT_EQ(same_data.handle, model.handle + 1);
  EXPECT_EQ(restore(same_data.handle, "a.sol"), same_data.handle);
  expect_same_model(same_data);
}

// A full file would give the samples labels, on which a restored model could then be trained.
TEST_F(SolutionFiles, HandleWithoutLabelsPredictsFromAFileButNeitherTrainsNorStoresItsSamples) {
  store(model, "a.sol");
  const Tmodel unlabelled({wave.coordinates, {}}, "LS");
  EXPECT_EQ(restore(unlabelled.handle, "a.sol"), unlabelled.handle);
  expect_same_model(unlabelled);

  folder.write("b.fsol", "old");
  EXPECT_TRUE(contains(output_of([&] { EXPECT_EQ(store(unlabelled, "b.fsol"), "old"); }), "without labels"));
  EXPECT_FALSE(store(unlabelled, "b.sol").empty());
  EXPECT_TRUE(output_of([&] { EXPECT_ANY_THROW(unlabelled.train()); }).ends_with("nimbar_svm_train\n"));
  expect_same_model(unlabelled);
}

// Its votes count by the classes of the training data, which samples without labels or with other labels lack.
TEST_F(SolutionFiles, ClassificationFileNeedsDataWithClasses) {
  const Tsamples halves = samples_of(two_halves, 60);
  const Tmodel classifier(halves, "MC");
  classifier.learn();
  store(classifier, "a.sol");
  for (const Tsamples& data : {Tsamples{halves.coordinates, {}}, Tsamples{halves.coordinates, wave.labels}}) {
    const Tmodel without_classes(data, "LS");
    const std::string report = output_of([&] { EXPECT_EQ(restore(without_classes.handle, "a.sol"), -1); });
    EXPECT_TRUE(contains(report, "You have chosen a classification method but the data does not have integer labels."));
    EXPECT_FALSE(contains(report, "corrupted"));
  }
  const Tmodel same_data(halves, "LS");
  EXPECT_EQ(restore(same_data.handle, "a.sol"), same_data.handle);
}

// The same samples with other classes: renamed, or with one class more.
TEST_F(SolutionFiles, ClassificationFileNeedsDataOfItsClasses) {
  const Tsamples halves = samples_of(two_halves, 60);
  const Tmodel classifier(halves, "MC");
  classifier.learn();
  store(classifier, "c.sol");
  Tsamples renamed = halves, extended = halves;
  for (double& label : renamed.labels) label = label > 0 ? 1 : 0;
  extended.labels[7] = 2;
  const std::pair<Tsamples, std::string> cases[] = {{renamed, "0, 1"}, {extended, "-1, 1, 2"}};
  for (const auto& [data, classes] : cases) {
    const Tmodel other_classes(data, "LS");
    const std::string report = output_of([&] { EXPECT_EQ(restore(other_classes.handle, "c.sol"), -1); });
    EXPECT_TRUE(contains(report, "\n\nDATA MISMATCH ERROR:\nTrying to read the tasks of file '" + folder.path("c.sol") +
                                     "', which separate the classes -1, 1, for data with the classes " + classes +
                                     "."));
    EXPECT_FALSE(contains(report, "corrupted"));
  }
}

TEST_F(SolutionFiles, FailedReadingChangesNothing) {
  const Tmodel other(samples_of(three_regions, 30), "MC");
  other.learn();
  const std::string whole = store(other, "other.fsol", "12345");
  std::vector<std::string> broken_files = {whole.substr(0, whole.size() / 2),
                                           whole.substr(0, whole.find("\"FOLDS\"")),
                                           whole.substr(0, whole.rfind("5 \n")),
                                           whole.substr(0, whole.size() - 2),
                                           whole.substr(0, whole.rfind("5 \n")) + "-294967296 \n12345\n",
                                           whole + "6"};
  // Each count one too small: that of the folds, which follows the 30 samples and the scaling flag, and that of the
  // configuration entries, whose line comes before the first entry.
  std::size_t folds = 0;
  for (int line = 0; line < 32; line++) folds = whole.find('\n', folds) + 1;
  ASSERT_EQ(whole.substr(folds, 2), "2 ");
  broken_files.push_back(whole.substr(0, folds) + "1" + whole.substr(folds + 1));
  const std::size_t entries = whole.rfind('\n', whole.find("\"ADAPTIVE_SEARCH\"") - 2) + 1;
  const int count = std::stoi(whole.substr(entries));
  broken_files.push_back(whole.substr(0, entries) + std::to_string(count - 1) + whole.substr(whole.find(' ', entries)));
  broken_files.push_back(whole.substr(0, entries) + "\n" + whole.substr(entries));
  // The reader of data files would pass over an empty line between the samples, or a line of quoted names, and take
  // other separators than the one written, or a line end after it.
  const std::size_t second_sample = whole.find('\n', whole.find('\n') + 1) + 1;
  for (const char* inserted : {"\n", "\"x\",\"y\"\n"})
    broken_files.push_back(whole.substr(0, second_sample) + inserted + whole.substr(second_sample));
  const std::size_t comma = whole.find(", ", second_sample);
  for (const char* separator : {";", ",\n", " "})
    broken_files.push_back(whole.substr(0, comma) + separator + whole.substr(comma + 2));
  for (const std::string& content : broken_files) {
    const std::string name = folder.write("broken.fsol", content);
    for (const int handle : {0, model.handle}) {
      const auto read = [&] { EXPECT_EQ(nimbar_svm_read_solution(handle, name.c_str(), nullptr, nullptr), -1); };
      EXPECT_TRUE(contains(output_of(read), "broken.fsol' is corrupted."));
    }
  }
  EXPECT_EQ(Tmodel(wave, "LS").handle, other.handle + 1);
  EXPECT_EQ(model.get("NOTE"), "kept as it is");
  EXPECT_LT(model.test(wave).errors[0][0], 0.05);
}

// A number ends at white space. So a file cut inside its last coefficient, which would lose the configuration and the
// caller's bytes behind it, and two numbers whose blanks were lost do not pass for others. A cut that leaves 15
// decimals or more leaves the text of another double, as a file of an earlier version or the shortest digits of that
// double give it, and cannot be told from one.
TEST_F(SolutionFiles, RefusesANumberThatWasCutOrRunTogetherWithTheNext) {
  for (const std::string name : {"damaged.fsol", "damaged.sol"}) {
    const std::string whole = store(model, name);
    const std::size_t last_coefficient = whole.rfind(':', whole.find("\"ADAPTIVE_SEARCH\"")) + 1;
    const std::string digits = whole.substr(last_coefficient, whole.find(' ', last_coefficient) - last_coefficient);
    const std::size_t fifteenth_decimal = digits.find('.') + 15;
    ASSERT_GT(digits.size(), fifteenth_decimal + 1) << digits;
    std::vector<std::string> damaged;
    for (std::size_t kept = 1; kept < fifteenth_decimal; kept++)
      damaged.push_back(whole.substr(0, last_coefficient + kept));
    // The first two errors of the first decision function.
    const std::size_t first_error = whole.find("\"\" ") + 3;
    const std::size_t blanks = whole.find(' ', first_error);
    ASSERT_EQ(whole.substr(blanks, 3).find_first_not_of(' '), 2u);
    damaged.push_back(whole.substr(0, blanks) + whole.substr(blanks + 2));

    for (const std::string& content : damaged) {
      folder.write(name, content);
      for (const int handle : {0, model.handle}) {
        if (handle == 0 && !name.ends_with(".fsol")) continue;
        const auto read = [&] {
          EXPECT_EQ(nimbar_svm_read_solution(handle, folder.path(name).c_str(), nullptr, nullptr), -1);
        };
        EXPECT_TRUE(contains(output_of(read), name + "' is corrupted.")) << content.substr(content.size() - 40);
      }
    }
  }
  EXPECT_EQ(model.get("NOTE"), "kept as it is");
  EXPECT_LT(model.test(wave).errors[0][0], 0.05);
}

TEST_F(SolutionFiles, FailedWritingKeepsTheOldFile) {
  const auto expect_refusal = [&](const Tmodel& source, const std::string& name, const std::string& bytes) {
    folder.write(name, "old");
    const std::string report = output_of([&] { EXPECT_EQ(store(source, name, bytes), "old") << name; });
    EXPECT_TRUE(report.ends_with("\nShould not happen!! nimbar_svm_write_solution\n")) << name;
  };
  expect_refusal(model, "wrong_type.csv", "");
  expect_refusal(Tmodel(wave, "LS"), "untrained.sol", "");

  rlimit usual = {};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit small_disk = {1 << 20, usual.rlim_max};
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small_disk);
  expect_refusal(model, "too_large.sol", std::string(1 << 20, 'x'));
  setrlimit(RLIMIT_FSIZE, &usual);

  // The store refuses a value that the file could not carry, so it is written without it.
  EXPECT_TRUE(contains(output_of([&] { model.set("NOTE", "a \" mark"); }), "quotation mark"));
  EXPECT_TRUE(contains(store(model, "quoted.sol"), "\"NOTE\" \"kept as it is\" \n"));
}

TEST_F(SolutionFiles, RefusesAPipeRatherThanWaitForIt) {
  for (const char* name : {"in.sol", "in.fsol.gz", "out.sol"}) ASSERT_EQ(mkfifo(folder.path(name).c_str(), 0600), 0);
  const auto is_refused = [](const auto& call) { return contains(output_of(call), "needs a regular file."); };

  for (const int handle : {0, model.handle})
    for (const char* name : {"in.sol", "in.fsol.gz"})
      EXPECT_TRUE(holds_within(20, [&] {
        int result = 0;
        const std::string path = folder.path(name);
        return is_refused([&] { result = nimbar_svm_read_solution(handle, path.c_str(), nullptr, nullptr); }) &&
               result == -1;
      })) << name;
  const std::string path = folder.path("out.sol");
  EXPECT_TRUE(holds_within(
      20, [&] { return is_refused([&] { nimbar_svm_write_solution(model.handle, path.c_str(), 0, nullptr); }); }));
}

TEST_F(SolutionFiles, DecimalCommaOfTheHostChangesNoByte) {
  const std::string expected = store(model, "point.fsol");
  const Tdecimal_comma locale;
  if (!Tdecimal_comma::in_force()) GTEST_SKIP() << "The build has no locale with a decimal comma.";

  const Tmodel twin(wave, "LS");
  twin.set("SCALE", "1");
  twin.set("NOTE", "kept as it is");
  twin.learn();
  EXPECT_EQ(store(twin, "comma.fsol"), expected);
  expect_same_model(Tmodel(restore(0, "comma.fsol")));
  EXPECT_TRUE(contains(output_of([&] { twin.test(wave, "-d 1"); }), "Test error 0."));
  EXPECT_TRUE(Tdecimal_comma::in_force());
}

}  // namespace
}  // namespace nimbar::test
