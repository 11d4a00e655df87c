// Measures speed and memory. scripts/bench builds and runs it.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "measuring.h"
#include "rows.h"

namespace nimbar::bench {

namespace {

// The name is what the command line is compared with, and the title is for the usage text and the
// heading. Both point to string literals, so a row can be copied freely.
struct Trow {
  const char* name;
  const char* title;
  void (*measure)(const Toptions&);
};

// The order here is that of the usage text and of a run without named rows.
constexpr Trow all_rows[] = {
    {"sweeps", "one entry of a solver's sweep", measure_sweeps},
    {"assign", "one width of a stored Gauss kernel", measure_assign},
    {"search", "train and select, MC, one cell (*)", measure_search},
    {"test", "testing, MC, one cell (*)", measure_test},
    {"test-cells", "testing, MC, 45 tasks in Voronoi cells", measure_test_in_cells},
    {"cells", "train and select, MC, partition 6", measure_classification_cells},
    {"cells-ls", "train and select, LS, partition 6", measure_regression_cells},
    {"cell-memory", "peak memory, LS, one cell", measure_cell_memory},
    {"empty-cells", "peak memory, MC, chunks beyond the samples", measure_empty_cells},
    {"retrain", "peak memory, MC, a first and a second training (*)", measure_second_training},
    {"tasks", "train and select, MC, 26 classes, scaled (*)", measure_tasks},
    {"processes", "the search beside other searches (*)", measure_processes},
    {"busy", "the search while half of the cores are busy (*)", measure_busy_machine},
    {"read", "reading the numbers of run files", measure_reading},
};

// The numbers in brackets repeat the defaults of Toptions and have to change with them.
void print_usage() {
  std::puts(
      "bench [--data FILE] [--size FACTOR] [--runs N] [--threads N] [ROW...]\n\n"
      "  --data     the rows marked (*) use the first samples of this file in place of generated ones; each line "
      "holds\n"
      "             a label and then the coordinates, separated by commas\n"
      "  --size     multiplies all numbers of samples (1)\n"
      "  --runs     a figure is the median of so many runs (3)\n"
      "  --threads  for the rows cells, cells-ls, cell-memory, empty-cells, retrain and tasks (1)\n\n"
      "Rows, of which all are measured unless some are named:");
  for (const Trow& row : all_rows) std::printf("  %-12s %s\n", row.name, row.title);
}

// std::atof returns 0 for a word that does not start with a number, and the range check then
// rejects it. The condition is negated so that a NaN, for which each comparison is false, is
// rejected too.
double positive_number(const std::string& word) {
  const double number = std::atof(word.c_str());
  if (!(number > 0.0 && number <= 1000.0)) throw std::invalid_argument(word);
  return number;
}

// Fractions are cut off: 2.7 becomes 2, and 0.5 would become 0 and is raised to 1.
unsigned positive_count(const std::string& word) { return std::max(static_cast<unsigned>(positive_number(word)), 1U); }

void set_option(Toptions& options, const std::string& name, const std::string& value) {
  if (name == "--data")
    options.data = read_samples(value);
  else if (name == "--size")
    options.size_factor = positive_number(value);
  else if (name == "--runs")
    options.repetitions = positive_count(value);
  else if (name == "--threads")
    options.threads = positive_count(value);
  else
    throw std::invalid_argument(name);
}

Trow row_named(const std::string& name) {
  for (const Trow& row : all_rows)
    if (name == row.name) return row;
  throw std::invalid_argument(name);
}

// The memory that one row leaves behind would count in the peaks of the next.
void measure_in_child(const Trow& row, const Toptions& options) {
  std::printf("%s: %s\n", row.name, row.title);
  // The child prints its own report. The single figure only tells the parent that the row came to
  // its end, since figures() throws when none arrives.
  const Tchild_run child([&] {
    row.measure(options);
    return Tfigures{0.0};
  });
  // Waits for the row, so that the rows run one after another. Without it the destructor would
  // kill the child at once.
  child.figures();
}

void run(const std::vector<std::string>& words) {
  Toptions options;
  std::vector<Trow> rows;
  for (std::size_t k = 0; k < words.size(); k++) {
    // An option without a value after it is looked up as a row instead, which fails and leads to
    // the usage text.
    if (words[k].starts_with("--") && k + 1 < words.size()) {
      set_option(options, words[k], words[k + 1]);
      k++;
    } else {
      rows.push_back(row_named(words[k]));
    }
  }
  // Measuring starts after all words are read, so an option also holds for the rows named before
  // it.
  if (rows.empty()) rows.assign(std::begin(all_rows), std::end(all_rows));

  for (const Trow& row : rows) measure_in_child(row, options);
}

}  // namespace

}  // namespace nimbar::bench

int main(int argc, char** argv) {
  // Children leave through _exit, which does not flush stdout. Line buffering gets each finished
  // line out even when the output goes to a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    nimbar::bench::run({argv + 1, argv + argc});
    return EXIT_SUCCESS;
  } catch (const std::invalid_argument&) {
    // Wrong words on the command line end here. This handler has to stand before the next one,
    // which would also catch std::invalid_argument.
    nimbar::bench::print_usage();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
  }
  return EXIT_FAILURE;
}
