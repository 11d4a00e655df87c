#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/stopwatch.h"

namespace nimbar::bench {

// What one run has measured. Its caller knows the order.
using Tfigures = std::vector<double>;
using Trun = std::function<Tfigures()>;

// A run in a process of its own, so that it inherits neither a warm heap nor a peak of memory from the runs before it.
// One whose figures are not asked for is killed.
class Tchild_run {
 public:
  explicit Tchild_run(const Trun& run);
  ~Tchild_run();
  Tchild_run(const Tchild_run&) = delete;
  Tchild_run& operator=(const Tchild_run&) = delete;

  // Waits for them.
  Tfigures figures() const;

 private:
  pid_t child = 0;
  int pipe_ends[2] = {};
};

double median(std::vector<double> values);
// Of each figure, over so many repetitions of the run.
Tfigures medians(unsigned repetitions, const Trun& run);
// The same with a new process for every repetition.
Tfigures medians_in_children(unsigned repetitions, const Trun& run);

template <class Twork>
double seconds_of(Twork work) {
  const double start = wall_time();
  work();
  return wall_time() - start;
}

// The most that this process has held at a time.
double peak_megabytes();
// Lets the peak of the process start again from what it holds now, where the kernel allows it.
bool restart_peak();
// The most that this process has held at a time since the last restart of its peak that the kernel allowed.
double peak_megabytes_since_restart();
// What this process holds now.
double resident_megabytes();

// One line of the report: a figure, and what it comes to against the figure that it is judged by.
void report(const std::string& what, double value, const char* unit);
void report(const std::string& what, double value, const char* unit, double ratio, const std::string& meaning);

}  // namespace nimbar::bench
