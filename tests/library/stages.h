#pragma once

// The stages of a run through files, each a process of the tools driver, set up with the option lines of a handle.

#include <cstdlib>
#include <sstream>
#include <string>

#include "library/host.h"
#include "support/scratch_folder.h"

namespace nimbar::test {

inline std::string csv_of(const Tsamples& data) {
  std::ostringstream text;
  text.precision(17);
  for (unsigned i = 0; i < data.size(); i++)
    text << data.labels[i] << ", " << data.coordinates[2 * i] << ", " << data.coordinates[2 * i + 1] << "\n";
  return text.str();
}

// The status of the tools driver with these arguments, run in the folder, within `seconds` if they are given.
inline int tool_status(const Tscratch_folder& folder, const std::string& arguments, const std::string& seconds = "") {
  const std::string limit = seconds.empty() ? "" : "timeout " + seconds + " ";
  return std::system(("cd '" + folder.path() + "' && " + limit + "'" TOOLS_DRIVER "' " + arguments).c_str());
}

inline bool run_tool(const Tscratch_folder& folder, const std::string& arguments) {
  return tool_status(folder, arguments) == 0;
}

// Trains on "train.csv", which it writes, into "train.log" and "train.aux". The tools know no option for the scaling
// that the flat functions take from the key SCALE, so it is passed on by the name of the stage.
inline bool run_training(const Tscratch_folder& folder, const Tmodel& model, const Tsamples& training,
                         bool scaled = false) {
  folder.write("train.csv", csv_of(training));
  return run_tool(folder, (scaled ? "scaled-train" : "train") + model.line(1) + " train.csv train.log");
}

// Selects from the files of the training run into the solution file of that name.
inline bool run_selection(const Tscratch_folder& folder, const Tmodel& model, const std::string& solution_name) {
  return run_tool(folder, "select" + model.line(2) + " train.csv train.log select.log " + solution_name);
}

// Trains, selects and tests as the handle is set up to, in three processes that share only files. The predictions end
// up in the file "results".
inline bool run_stages(const Tscratch_folder& folder, const Tmodel& model, const Tsamples& training,
                       const Tsamples& test_set) {
  folder.write("test.csv", csv_of(test_set));
  return run_training(folder, model, training) && run_selection(folder, model, "model.sol") &&
         run_tool(folder, "test" + model.line(3) + " train.csv model.sol test.csv test.log results");
}

}  // namespace nimbar::test
