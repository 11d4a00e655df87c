// The inner loops, timed by Google Benchmark.

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>

#include "kernel/matrix/kernel.h"
#include "measuring.h"
#include "rows.h"
#include "solvers/iteration/sweeps.h"

namespace nimbar::bench {

namespace {

constexpr unsigned samples_of_a_fold = 1600;

// Takes the place of the library's console output: it prints nothing and keeps the CPU time of one
// iteration from each repetition, for nanoseconds_of to take the median.
class Tcollector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    // With more than one repetition the library also hands over aggregates, such as the mean and
    // the deviation, as runs of their own. They would distort the median, so they are left out.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) nanoseconds.push_back(run.GetAdjustedCPUTime());
  }

  std::vector<double> nanoseconds;
};

// Registers the loop as a benchmark, runs it at once and returns the median time of one call over
// the repetitions. The lambda holds loop by reference, which works because the benchmark has run
// and is cleared before this function returns.
template <class Tloop>
double nanoseconds_of(const Toptions& options, Tloop loop) {
  const auto repeat = [&](benchmark::State& state) {
    while (state.KeepRunning()) {
      loop();
      // Makes the compiler assume that the memory is read here, so that it cannot drop the stores
      // of the loop as unused.
      benchmark::ClobberMemory();
    }
  };
  benchmark::RegisterBenchmark("loop", repeat)
      ->MinTime(0.2 * options.size_factor)
      ->Repetitions(static_cast<int>(options.repetitions));
  Tcollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector, "loop");
  // Otherwise the next call would run this loop again under the same name and mix both times in
  // its median.
  benchmark::ClearRegisteredBenchmarks();
  return median(collector.nanoseconds);
}

Tpadded_array wave(unsigned size, double middle, double amplitude, double frequency) {
  Tpadded_array values(size);
  for (unsigned i = 0; i < size; i++) values[i] = middle + amplitude * std::sin(frequency * i);
  return values;
}

}  // namespace

// A solver sweeps its samples in two halves. The rows stay in the cache, so this is the cost of the arithmetic.
void measure_sweeps(const Toptions& options) {
  const unsigned half = padded_length(options.sized(samples_of_a_fold) / 2);
  const unsigned size = 2 * half;
  const Tpadded_array first_row = wave(size, 0.5, 0.5, 1.0), second_row = wave(size, 0.5, 0.5, 2.0);
  const Tpadded_array coefficients = wave(size, 0.5, 0.5, 3.0), box = wave(size, 1.0, 0.0, 0.0);
  const Tpadded_array labels = wave(size, 0.0, 1.0, 4.0);
  Tpadded_array gradient = wave(size, 0.0, 1.0, 5.0);
  const Tclipping clipping{labels.data(), -1.0, 1.0};

  const auto per_entry = [&](auto sweep, const auto&... arguments) {
    double change = 0.01;
    const auto both_halves = [&] {
      // The sign flips with each call, so that the steps of two successive calls sum to zero and
      // do not pile up over the many iterations of a benchmark.
      change = -change;
      for (const unsigned start : {0U, half})
        sweep({first_row.data(), change, second_row.data(), -change, gradient.data(), coefficients.data(), start,
               start + half},
              arguments...);
    };
    return nanoseconds_of(options, both_halves) / size;
  };
  const double hinge = per_entry(sweeps().hinge, box.data());
  report("hinge, " + std::to_string(size) + " samples", hinge, "ns");
  const auto compare = [&](const char* solver, double time) { report(solver, time, "ns", time / hinge, "of hinge"); };
  compare("least squares", per_entry(sweeps().least_squares, Tsquare_loss{1.0, 0.5}, clipping));
  compare("quantile", per_entry(sweeps().quantile, -0.5, 1.0, clipping));
  compare("expectile", per_entry(sweeps().expectile, Tsquare_loss{1.0, 0.5}, Tsquare_loss{0.5, 1.0}, clipping));
}

void measure_assign(const Toptions& options) {
  const Tdataset data = class_samples(options.sized(samples_of_a_fold), 2).dataset();
  const std::size_t size = data.size();
  Tpadded_array distances(size * size), values(size * size);
  // The entries run through the square row by row: with a size of 1600, entry 1601 is row 1,
  // column 1.
  for (std::size_t entry = 0; entry < size * size; entry++)
    distances[entry] = squared_distance(data[entry / size], data[entry % size]);
  const double plain = nanoseconds_of(options, [&] {
    for (std::size_t entry = 0; entry < size * size; entry++) values[entry] = std::exp(-distances[entry]);
  });

  Tkernel kernel;
  double time = 0.0;
  kernel.reserve({.threads = 1},
                 {.same_data_sets = true, .max_col_set_size = data.size(), .max_row_set_size = data.size(), .NNs = 0});
  // Loaded once, outside the timed loop, so that the figure holds the change of width alone. What
  // the calls leave in time is not read.
  kernel.load(data, data, time, time);
  double gamma = 1.0, next_gamma = 1.1;
  const double assign = nanoseconds_of(options, [&] {
    kernel.assign(gamma, time, time, time);
    // No two successive calls ask for the same width, so a matrix left by one call cannot serve
    // the next.
    std::swap(gamma, next_gamma);
  });

  report("std::exp, " + std::to_string(size) + " samples", plain / 1e6, "ms");
  report("assign", assign / 1e6, "ms", plain / assign, "times faster");
}

}  // namespace nimbar::bench
