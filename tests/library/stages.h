#pragma once

// The stages of a run through files, each a process of the tools driver, set up with the option lines of a handle.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "library/host.h"
#include "library/process.h"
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

// A point of a run at which to send a signal: so long after the end of so many lines of its output.
struct Tsignal_point {
  unsigned line = 0;
  double seconds = 0.0;
};

// The tools driver with these arguments, which name no redirection, sent `signal` at `point` as run_until_line does.
// A display level that prints the progress of a stage lets the lines mark points of its work.
inline Tprinted_run tool_signalled_at(const Tscratch_folder& folder, const std::string& arguments, int signal = 0,
                                      Tsignal_point point = {}) {
  std::vector<std::string> command = {TOOLS_DRIVER};
  std::istringstream words(arguments);
  for (std::string word; words >> word;) command.push_back(word);
  return run_until_line(folder.path(), command, signal, point.line, point.seconds);
}

// `count` points at lines spread evenly from the first to the last of a run that printed as `whole` did, and a quarter
// as many spread over the time after its last line, in which a stage writes its files and puts them in place. There the
// clock only chooses when to send; no check rests on it.
inline std::vector<Tsignal_point> points_across(const Tprinted_run& whole, unsigned count) {
  std::vector<Tsignal_point> points;
  for (unsigned k = 0; k < count; k++) points.push_back({1 + (whole.lines - 1) * k / (count - 1), 0.0});
  const unsigned late = count / 4;
  for (unsigned k = 1; k <= late; k++) points.push_back({whole.lines, whole.seconds_after_last_line * k / (late + 1)});
  return points;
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
