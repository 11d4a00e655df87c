#include <gtest/gtest.h>

#include <sstream>

#include "library/host.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

std::string csv_of(const Tsamples& data) {
  std::ostringstream text;
  text.precision(17);
  for (unsigned i = 0; i < data.size(); i++)
    text << data.labels[i] << ", " << data.coordinates[2 * i] << ", " << data.coordinates[2 * i + 1] << "\n";
  return text.str();
}

bool run_tool(const Tscratch_folder& folder, const std::string& arguments) {
  return std::system(("cd '" + folder.path() + "' && '" TOOLS_DRIVER "' " + arguments).c_str()) == 0;
}

// A selection from files trains the chosen grid points anew, and so the handle is made to.
TEST(Tools, ThreeProcessesPredictWhatOneHandleDoes) {
  const Tsamples training = samples_of(three_regions, 150), test_set = samples_of(three_regions, 100, 2);
  const Tmodel model(training, "MC OvA_ls");
  model.set("VORONOI", "4 60");
  model.set("STORE_SOLUTIONS_INTERNALLY", "0");
  model.learn();

  const Tscratch_folder folder;
  folder.write("train.csv", csv_of(training));
  folder.write("test.csv", csv_of(test_set));
  ASSERT_TRUE(run_tool(folder, "train" + model.line(1) + " train.csv train.log"));
  ASSERT_TRUE(run_tool(folder, "select" + model.line(2) + " train.csv train.log select.log model.sol"));
  ASSERT_TRUE(run_tool(folder, "test" + model.line(3) + " train.csv model.sol test.csv test.log results"));

  // Their solution file ends with the decision functions, and leaves the configuration of a handle alone.
  const Tmodel reader(training, "MC OvA_ls");
  size_t length = 1;
  ASSERT_EQ(nimbar_svm_read_solution(reader.handle, folder.path("model.sol").c_str(), &length, nullptr), reader.handle);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(reader.get("FOLDS"), "2");

  std::istringstream results(folder.read("results"));
  const Trows in_memory = model.test(test_set).predictions, from_file = reader.test(test_set).predictions;
  for (unsigned i = 0; i < test_set.size(); i++)
    for (unsigned slot = 0; slot < 1 + 3; slot++) {
      double of_processes = 0.0;
      ASSERT_TRUE(results >> of_processes);
      ASSERT_NEAR(of_processes, in_memory[i][slot], 1e-9);
      ASSERT_NEAR(from_file[i][slot], in_memory[i][slot], 1e-9);
    }
}

}  // namespace
}  // namespace nimbar::test
