/*
 * Runs measurements in forked children, condenses repetitions to medians, asks the kernel for
 * memory figures and prints report lines. A Tchild_run forks in its constructor; the child sends
 * its figures through a pipe as raw doubles, and the parent reads them up to the end of the
 * stream. medians_in_children joins both ideas with one child per repetition. The memory functions
 * speak of the process that calls them, so a run has to call them itself if they are to describe
 * its child.
 */
#include "measuring.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace nimbar::bench {

namespace {

// The kernel gives these figures in kB.
double megabytes_in_status(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024;
  throw std::runtime_error("The kernel does not tell " + field);
}

}  // namespace

Tchild_run::Tchild_run(const Trun& run) {
  // Text still in the buffer would be copied by the fork and could be printed twice.
  std::fflush(stdout);
  if (pipe(pipe_ends) != 0 || (child = fork()) < 0) throw std::runtime_error("A process could not be started.");
  if (child == 0) {
    // An exception ends the child here, and does not unwind into its copy of the caller.
    const Tfigures figures = [&]() noexcept { return run(); }();
    _exit(write(pipe_ends[1], figures.data(), figures.size() * sizeof(double)) < 0);
  }
  // The reader sees the end of the stream only when no process holds the writing end, so the
  // parent gives up its copy.
  close(pipe_ends[1]);
}

Tchild_run::~Tchild_run() {
  // The kill comes before the wait, which would otherwise last as long as the run, and forever for
  // one that never ends.
  close(pipe_ends[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Reading drains the pipe, so this can be called once per child: a second call finds nothing and
// throws.
Tfigures Tchild_run::figures() const {
  Tfigures figures;
  for (double figure = 0.0; read(pipe_ends[0], &figure, sizeof figure) == sizeof figure;) figures.push_back(figure);
  if (figures.empty()) throw std::runtime_error("A run has failed.");
  return figures;
}

double median(std::vector<double> values) {
  // For four values the middle is the mean of those at 1 and 2, for three both indices are 1.
  // There must be at least one value.
  std::ranges::sort(values);
  return (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

Tfigures medians(unsigned repetitions, const Trun& run) {
  std::vector<std::vector<double>> series;
  for (unsigned repetition = 0; repetition < repetitions; repetition++) {
    const Tfigures figures = run();
    series.resize(figures.size());
    for (unsigned k = 0; k < figures.size(); k++) series[k].push_back(figures[k]);
  }
  Tfigures middle(series.size());
  std::ranges::transform(series, middle.begin(), median);
  return middle;
}

Tfigures medians_in_children(unsigned repetitions, const Trun& run) {
  return medians(repetitions, [&] { return Tchild_run(run).figures(); });
}

double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

bool restart_peak() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return false;
  const bool written = std::fputs("5", file) >= 0;
  // The text may reach the kernel only as the file is closed, so a refusal can show in either
  // result. fclose stands first so that it runs in any case.
  return std::fclose(file) == 0 && written;
}

double peak_megabytes_since_restart() { return megabytes_in_status("VmHWM:"); }

double resident_megabytes() { return megabytes_in_status("VmRSS:"); }

void report(const std::string& what, double value, const char* unit) {
  std::printf("  %-44s %10.3f %s\n", what.c_str(), value, unit);
}

void report(const std::string& what, double value, const char* unit, double ratio, const std::string& meaning) {
  std::printf("  %-44s %10.3f %-3s %8.3f %s\n", what.c_str(), value, unit, ratio, meaning.c_str());
}

}  // namespace nimbar::bench
