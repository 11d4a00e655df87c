// Testing, from the host's samples to the blocks of predictions and errors.

#include <benchmark/benchmark.h>

#include <string>

#include "measuring.h"
#include "model.h"
#include "rows.h"

namespace nimbar::bench {

namespace {

// What a host would do with the decision functions by itself, short of the vote.
void evaluate_per_fold(const Tsvm_decision_function_manager& functions, const Tdataset& training,
                       const Tdataset& test) {
  const Tworking_set_manager& division = functions.get_working_set_manager();
  for (unsigned i = 0; i < test.size(); i++)
    for (unsigned task = 0; task < division.number_of_tasks(); task++)
      for (const unsigned cell : division.cells_of_sample(&test[i], task))
        for (unsigned fold = 0; fold < functions.number_of_folds(); fold++)
          benchmark::DoNotOptimize(functions.get_decision_function(task, cell, fold).evaluate(&test[i], training));
}

void measure_testing(const Toptions& options, const Tsamples& samples, unsigned training_size, const Tkeys& keys) {
  const Tsamples training = samples.rows(0, training_size), test = samples.rows(training_size, samples.size());
  const Tmodel model(training, "MC", keys);
  model.train_and_select();

  // The slow way is timed on a part of the samples.
  const Tdataset training_set = training.dataset(), part = test.rows(0, test.size() / 20).dataset();
  const Tsvm_decision_function_manager& functions = model.inside().get_decision_function_manager();
  const Tfigures microseconds = medians(options.repetitions, [&] {
    return Tfigures{1e6 * seconds_of([&] { evaluate_per_fold(functions, training_set, part); }) / part.size(),
                    1e6 * seconds_of([&] { model.test(test, 1); }) / test.size(),
                    1e6 * seconds_of([&] { model.test(test, options.cores); }) / test.size()};
  });

  const double per_fold = microseconds[0], alone = microseconds[1], team = microseconds[2];
  report("evaluate per fold, per sample", per_fold, "us");
  report("test of " + std::to_string(test.size()) + ", 1 thread, per sample", alone, "us", per_fold / alone,
         "times faster");
  report("  " + std::to_string(options.cores) + " threads", team, "us", alone / team, "times faster than 1");
}

}  // namespace

void measure_test(const Toptions& options) {
  const unsigned training_size = options.sized(2000), size = training_size + options.sized(100000);
  measure_testing(options, options.classes(size, 2).repeated_to(size), training_size, {});
}

// Each task has a dozen cells of its own, so that hardly two test samples go to the same cells in all tasks.
void measure_test_in_cells(const Toptions& options) {
  const unsigned training_size = options.sized(10000);
  measure_testing(options, class_samples(training_size + options.sized(100000), 10), training_size,
                  {{"VORONOI", "4 " + std::to_string(options.sized(300))}});
}

}  // namespace nimbar::bench
