/*
 * Formats the figures of a run as text, one block of "label = value" lines for each stage. Each
 * display method passes label and value pairs to `paragraph`, where every pair has already become
 * a finished `Tline`; the boundary counters go through `paragraph_of`, which takes their names
 * from a table. The methods only read the fields, so they show whatever has been filled in so far
 * and can be called in any order.
 */
#include "prediction/full_run_info.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/console.h"

namespace nimbar {

namespace {

// The type of a field picks its format: a count of 42 prints as 42, a time of 1.5 as 1.5000000. An
// int would fit both overloads equally well and not compile.
std::string text_of(unsigned count) { return formatted("%u", count); }
std::string text_of(double value) { return formatted("%.7f", value); }

// The constructors are not explicit, so that a braced pair in the list for `paragraph` converts to
// a line.
struct Tline {
  template <class Tvalue>
  Tline(const char* label, Tvalue value) : text(label + text_of(value)) {}

  // Preferred for vectors as the more specialized template. Each value brings its own leading
  // space, so these labels end without one: 2 and 3 give "= 2 3", and an empty vector leaves the
  // bare label.
  template <class Tvalue>
  Tline(const char* label, const std::vector<Tvalue>& values) : text(label) {
    for (const Tvalue value : values) text.append(" ").append(text_of(value));
  }

  std::string text;
};

std::string paragraph(std::initializer_list<Tline> lines) {
  std::string text;
  for (const Tline& line : lines) text += line.text + "\n";
  return text + "\n";
}

// The names are padded to the longest one.
std::string paragraph_of(const Tboundary_hits& hits) {
  int width = 0;
  for (const Tboundary_counter& counter : boundary_counters)
    width = std::max(width, static_cast<int>(counter.name().size()));
  std::string text;
  // `count` is a pointer to a member, so one loop reads a different field of `hits` for each table
  // entry. The `*` in the format consumes `width`, which has to be an int.
  for (const Tboundary_counter& counter : boundary_counters)
    text += formatted("%-*s = %u\n", width, counter.name().c_str(), hits.*counter.count);
  return text + "\n";
}

}  // namespace

std::string Tfull_run_info::displaystring_pre_train() const {
  return paragraph({{"data dim                 = ", data_dim},
                    {"training set size        = ", training_set_size},
                    {"number of labels         = ", number_of_labels},
                    {"number of tasks          = ", number_of_tasks},
                    {"total number of cells    = ", total_number_of_cells},
                    {"number of cells per task =", number_of_cells_per_task}});
}

std::string Tfull_run_info::displaystring_post_train() const {
  return paragraph({{"train full time        = ", train_full_time},
                    {"train time             = ", train_time},
                    {"train partition time   = ", train_partition_time},
                    {"train cell_assign time = ", train_cell_assign_time},
                    {"train kernel time      = ", train_kernel_time},
                    {"train solver time      = ", train_solver_time},
                    {"train validation time  = ", train_validation_time}});
}

std::string Tfull_run_info::displaystring_post_select() const {
  return paragraph_of(boundary_hits) + paragraph({{"select full time        = ", select_full_time},
                                                  {"select time             = ", select_time},
                                                  {"select cell_assign time = ", select_cell_assign_time},
                                                  {"select kernel time      = ", select_kernel_time},
                                                  {"select solver time      = ", select_solver_time}});
}

std::string Tfull_run_info::displaystring_post_test() const {
  return paragraph({{"test set size         = ", test_set_size},
                    {"test full time        = ", test_full_time},
                    {"test time             = ", test_time},
                    {"test cell assign time = ", test_cell_assign_time},
                    {"test kernel time      = ", test_kernel_time},
                    {"test eval time        = ", test_eval_time},
                    {"test misc time        = ", test_misc_time},
                    {"test errors           =", test_errors}});
}

}  // namespace nimbar
