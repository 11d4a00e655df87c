// Training and selection from the host's samples to the decision functions.

#include <atomic>
#include <list>
#include <string>

#include "measuring.h"
#include "model.h"
#include "rows.h"

namespace nimbar::bench {

namespace {

// Positions in the figures that train returns. Its return statement has to keep this order, as
// figures cross the pipe without names.
enum TRAINING_FIGURES : unsigned { SECONDS, SECONDS_OF_BOOKKEEPING, PEAK_MB, SOLUTIONS_MB, TEST_ERROR };

constexpr double megabyte = 1 << 20;

std::string samples_text(unsigned size) { return std::to_string(size) + " samples"; }

// Sets THREADS last, so it replaces an entry of that name in the given keys.
Tkeys team_of(unsigned threads, Tkeys keys = {}) {
  keys["THREADS"] = std::to_string(threads);
  return keys;
}

// A selection among stored solutions solves nothing: the times in its records are those of training once more.
double seconds_in_kernels_and_solvers(const Tfull_run_info& info) {
  return info.train_kernel_time + info.train_solver_time + info.train_validation_time;
}

// A support vector needs its coefficient and its index.
double megabytes_of_solutions(const Tsvm_manager& svm) {
  // Counts the support vectors over all stored grids. With 12 bytes for each, a million come to
  // 11.4 MB; what the containers add is not in the figure.
  double SVs = 0.0;
  for (const auto& cells : svm.get_stored_grids())
    for (const auto& folds : cells)
      for (const Tgrid& grid : folds) SVs += grid.summarize().SVs;
  return SVs * (sizeof(double) + sizeof(unsigned)) / megabyte;
}

// Times the way from handing over the samples to the selected model, and leaves testing out. The
// peak is that of the whole process, so this belongs in a child: elsewhere it would include what
// ran before.
Tfigures train(const Tsamples& samples, const char* scenario, const Tkeys& keys, const Tsamples& test_samples = {}) {
  const double start = wall_time();
  const Tmodel model(samples, scenario, keys);
  model.train_and_select();
  const double seconds = wall_time() - start;
  // The elements of a braced list are evaluated from left to right, so the peak is read before the
  // test can raise it. Without test samples the error is 0.
  return {seconds, seconds - seconds_in_kernels_and_solvers(model.inside().get_run_info()), peak_megabytes(),
          megabytes_of_solutions(model.inside()), test_samples.size() > 0 ? model.test(test_samples, 1) : 0.0};
}

double seconds_of_search(const Toptions& options, const Tsamples& samples, unsigned threads) {
  return medians_in_children(options.repetitions, [&] { return train(samples, "MC", team_of(threads)); })[SECONDS];
}

void report_bookkeeping(const Tfigures& figures) {
  report("  outside kernels and solvers", figures[SECONDS_OF_BOOKKEEPING], "s",
         figures[SECONDS_OF_BOOKKEEPING] / figures[SECONDS], "of the whole");
}

void measure_cells(const Toptions& options, const char* scenario, Tsamples (*generate)(unsigned)) {
  const Tkeys keys = team_of(options.threads, {{"PARTITION_CHOICE", "6"}});
  double first_per_sample = 0.0;
  for (const unsigned size : {options.sized(50000), options.sized(400000)}) {
    const Tfigures figures =
        medians_in_children(options.repetitions, [&] { return train(generate(size), scenario, keys); });
    const double per_sample = figures[SECONDS] / size;
    if (first_per_sample == 0.0) first_per_sample = per_sample;
    // A ratio of 1 means that the time grows in proportion to the samples. If 50000 take 10 s and
    // 400000 take 100 s, the second line shows 1.25.
    report(samples_text(size), figures[SECONDS], "s", per_sample / first_per_sample, "of the first, per sample");
    report_bookkeeping(figures);
    // The allowance for 50000 samples is 390.6 + 500 = 890.6 MB.
    report("  peak memory", figures[PEAK_MB], "MB", figures[PEAK_MB] / (size * 8.0 / 1024 + 500),
           "of 8 KB per sample plus 500 MB");
  }
}

// Starts all children before any is waited for, so they run side by side. They can be neither
// copied nor moved, hence a list that builds them in place. Destroying the list kills those that
// still run.
std::list<Tchild_run> start_children(unsigned count, const Trun& run) {
  std::list<Tchild_run> children;
  while (children.size() < count) children.emplace_back(run);
  return children;
}

[[noreturn]] Tfigures spin() {
  // The atomic counter gives the endless loop an effect, so that the compiler may not assume that
  // it ends. The child stops when its Tchild_run is destroyed.
  for (std::atomic<unsigned> turns = 0;;) turns++;
}

}  // namespace

void measure_search(const Toptions& options) {
  for (const unsigned size : {options.sized(2000), options.sized(5000)}) {
    const Tsamples samples = options.classes(size, 2);
    const double alone = seconds_of_search(options, samples, 1);
    // The size is asked of the samples, because a data file may hold fewer than wanted.
    report(samples_text(samples.size()) + ", 1 thread", alone, "s");
    const double team = seconds_of_search(options, samples, options.cores);
    report("  " + std::to_string(options.cores) + " threads", team, "s", alone / team, "times faster");
  }
}

void measure_classification_cells(const Toptions& options) {
  measure_cells(options, "MC", [](unsigned size) { return class_samples(size, 2); });
}

void measure_regression_cells(const Toptions& options) { measure_cells(options, "LS", regression_samples); }

// With five folds, the pre-kernel and the kernel have a row for four fifths of the samples, and between training and
// validation a column for all.
void measure_cell_memory(const Toptions& options) {
  const unsigned size = options.sized(5000);
  // One child and no median: --runs has no influence on this row.
  const Tfigures figures =
      Tchild_run([&] { return train(regression_samples(size), "LS", team_of(options.threads)); }).figures();
  // For 5000 samples this is 2 * 0.8 * 25000000 * 8 bytes, or 305.2 MB. The factor 0.8 stands
  // before the sizes, so the product is formed in double and cannot overflow an unsigned.
  const double matrices = 2 * 0.8 * size * size * sizeof(double) / megabyte;
  report("four matrices, " + samples_text(size), matrices, "MB");
  report("stored solutions", figures[SOLUTIONS_MB], "MB");
  report("peak memory", figures[PEAK_MB], "MB", figures[PEAK_MB] / (matrices + figures[SOLUTIONS_MB]), "of their sum");
}

// Chunks beyond the samples stay empty: here each sample has a chunk of its own, and then the chunks go on without
// samples. What they add should be next to nothing.
void measure_empty_cells(const Toptions& options) {
  const Tsamples samples = class_samples(options.sized(60), 2);
  const auto peak_with = [&](unsigned chunks) {
    const Tkeys keys = team_of(options.threads, {{"VORONOI", "2 " + std::to_string(chunks)}});
    return medians_in_children(options.repetitions, [&] {
      const Tmodel model(samples, "MC", keys);
      model.train_and_select();
      // Testing is part of the run, so that what the empty chunks cost there counts in the peak
      // too.
      model.test(samples, options.threads);
      return Tfigures{peak_megabytes()};
    })[0];
  };
  const double filled = peak_with(samples.size());
  report(samples_text(samples.size()) + ", one chunk each", filled, "MB");
  for (const unsigned chunks : {5000U, 50000U}) {
    const double peak = peak_with(chunks);
    // The growth over the filled case is shared among the chunks without samples. With 60 samples,
    // 5000 chunks and 10 MB more, that is 10240 / 4940 = 2.07 KB each.
    report("  in " + std::to_string(chunks) + " chunks", peak, "MB", (peak - filled) * 1024 / (chunks - samples.size()),
           "KB per empty chunk");
  }
}

// A training keeps the model that it replaces until it has succeeded, so that a second training of a handle holds the
// solutions that the first one stored beside its own run. Each peak starts from what the process holds as that training
// begins; where the kernel does not let a peak start again, the second is the peak of both trainings.
void measure_second_training(const Toptions& options) {
  // RESTARTED has to stay last, since the number of figures is derived from it.
  enum SECOND_TRAINING_FIGURES : unsigned { HELD_BEFORE, FIRST_PEAK, STORED, HELD_BETWEEN, SECOND_PEAK, RESTARTED };
  const Tsamples samples = options.classes(options.sized(4000), 2);
  const Tfigures figures = medians_in_children(options.repetitions, [&] {
    Tfigures peaks(RESTARTED + 1);
    const Tmodel model(samples, "MC", team_of(options.threads));
    peaks[HELD_BEFORE] = resident_megabytes();
    bool restarted = restart_peak();
    model.train();
    peaks[FIRST_PEAK] = peak_megabytes_since_restart();
    // Read before the second training, which replaces the model that these solutions belong to.
    peaks[STORED] = megabytes_of_solutions(model.inside());
    peaks[HELD_BETWEEN] = resident_megabytes();
    // restart_peak() stands on the left so that it is called even if the first restart was
    // refused. The flag holds only if both succeeded.
    restarted = restart_peak() && restarted;
    model.train();
    peaks[SECOND_PEAK] = peak_megabytes_since_restart();
    peaks[RESTARTED] = restarted ? 1.0 : 0.0;
    return peaks;
  });
  report(samples_text(samples.size()) + ", held before the first training", figures[HELD_BEFORE], "MB");
  report("  peak of the first training", figures[FIRST_PEAK], "MB");
  report("  support vectors that it stores", figures[STORED], "MB");
  report("  held before the second training", figures[HELD_BETWEEN], "MB");
  report(figures[RESTARTED] > 0.0 ? "  peak of the second training" : "  peak of both, the kernel keeps its peak",
         figures[SECOND_PEAK], "MB", figures[SECOND_PEAK] / figures[FIRST_PEAK], "of the first");
}

void measure_tasks(const Toptions& options) {
  const Tsamples samples = options.classes(options.sized(20000), 26);
  // Dividing first gives whole fifths: 20000 samples split into 16000 and 4000, and 20003 into
  // 16000 and 4003. The remainder goes to the test.
  const Tsamples training = samples.rows(0, samples.size() / 5 * 4);
  const Tsamples test = samples.rows(training.size(), samples.size());
  const Tkeys keys = team_of(options.threads, {{"SCALE", "1"}});
  const Tfigures figures = medians_in_children(options.repetitions, [&] { return train(training, "MC", keys, test); });
  report(samples_text(training.size()), figures[SECONDS], "s");
  report_bookkeeping(figures);
  report("  test error on the next " + std::to_string(test.size()), 100 * figures[TEST_ERROR], "%");
}

void measure_processes(const Toptions& options) {
  const Tsamples samples = options.classes(options.sized(2000), 2);
  const double alone = seconds_of_search(options, samples, 1);
  // Plain medians suffice, as each repetition already starts its own children.
  const double slowest = medians(options.repetitions, [&] {
    double seconds = 0.0;
    // The list lives until the loop is over, so all four searches compete from the start. Waiting
    // for them in turn does not matter, because each child takes its own time and the largest is
    // kept.
    for (const Tchild_run& child : start_children(4, [&] { return train(samples, "MC", {}); }))
      seconds = std::max(seconds, child.figures()[SECONDS]);
    return Tfigures{seconds};
  })[0];
  report(samples_text(samples.size()) + ", 1 thread, alone", alone, "s");
  report("the slowest of 4 processes", slowest, "s", slowest / alone, "times as long");
}

void measure_busy_machine(const Toptions& options) {
  const Tsamples samples = options.classes(options.sized(2000), 2);
  const double alone = seconds_of_search(options, samples, 1);
  // Started after the search alone has been timed, and kept in a variable so that the spinning
  // children live through the next measurement. With 8 cores there are 4 of them, with one core
  // none.
  const std::list<Tchild_run> other_work = start_children(options.cores / 2, spin);
  const double team = seconds_of_search(options, samples, options.cores);
  report(samples_text(samples.size()) + ", 1 thread, alone", alone, "s");
  report(std::to_string(options.cores) + " threads, " + std::to_string(other_work.size()) + " cores busy", team, "s",
         team / alone, "times as long");
}

}  // namespace nimbar::bench
