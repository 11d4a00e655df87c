#pragma once

#include <climits>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "foundation/threads/parallel_control.h"
#include "interfaces/parsers/help_blocks.h"
#include "kernel/settings/loss_control.h"

namespace nimbar {

// What the parsers for training, selection and testing share: the walk over an argument vector, the readers of
// arguments, the options that several of them have, and the help. A parser is set up, parses once and is dropped.
//
// Every failure prints the offending tokens with the help of their option, and raises. Parsing changes the display
// level of the process: -d and -h set it, and a failure leaves it at 1.
class Tcommand_line_parser {
 public:
  // Token 0 stands for the name of the program, and is never read. No token may be null.
  void setup(int argc, const char* const* argv);

  int get_random_seed() const { return random_seed; }
  Tloss_control get_loss_control() const { return loss_control; }
  Tparallel_control get_parallel_control() const { return parallel_control; }
  bool loss_weights_are_set() const { return loss_weights_set; }

 protected:
  // By the name of the option. A reader starts on that name, and leaves the position on its last argument.
  using Toption_readers = std::map<std::string, std::function<void()>>;

  static constexpr double no_limit = std::numeric_limits<double>::max();

  explicit Tcommand_line_parser(const char* name) : command_name(name) {}

  // Reads options until the tokens run out or one does not begin with '-', and leaves the position there. The shared
  // options that the tool accepts are listed one after the other, as in "-d-h".
  void parse_options(const std::string& option_list, const Toption_readers& own_options);
  // Reads the current option if it is a shared one in the list.
  bool parse(const std::string& option_list);
  void read_loss_weights(unsigned code);
  void make_consistent() { parallel_control.GPUs = 0; }

  // Each moves on to the next token and reads it. Numbers are int, unsigned or double, and bounds are included.
  unsigned check_parameter_position(unsigned code);
  std::string get_next_string(unsigned code) { return parameter_list[check_parameter_position(code)]; }
  template <class Tnumber>
  Tnumber get_next_number(unsigned code, Tnumber min, Tnumber max);
  double get_next_number_above(unsigned code, double excluded_min, double max = no_limit);
  // Any finite number, for arguments whose bounds the settings state.
  double get_next_real(unsigned code) { return get_next_number(code, -no_limit, no_limit); }
  int get_next_count(unsigned code, int min = 1) { return get_next_number(code, min, INT_MAX); }
  unsigned get_next_enum(unsigned code, unsigned min, unsigned max) { return get_next_number(code, min, max); }
  bool get_next_bool(unsigned code) { return get_next_number(code, 0, 1) > 0; }
  // A code or count that the settings admit, as they do when they read it from a file.
  template <class Tnumber, class Tadmits>
  Tnumber get_next_admitted(unsigned code, Tadmits admits) {
    const Tnumber value =
        get_next_number(code, std::numeric_limits<Tnumber>::min(), std::numeric_limits<Tnumber>::max());
    require(admits(value), code);
    return value;
  }
  int get_next_class(unsigned code);
  // One or more numbers between a token that begins with '[' and one that begins with ']'.
  std::vector<double> get_next_list(unsigned code, double min, double max);

  bool next_parameter_is_number() const;
  bool next_parameter_equals(char first_character) const;
  // Negative numbers are no options.
  bool parameter_is_option(unsigned position) const;
  // The nearest option before the current token, or 0.
  unsigned get_current_option_position() const;

  // Each reads the current token and moves past it. A name of the wrong type is an IO error.
  bool token_is_left() const { return current_position < parameter_list.size(); }
  std::string get_next_filename(unsigned code);
  std::string get_next_data_filename(unsigned code);
  std::string get_next_labeled_data_filename(unsigned code);
  std::string get_next_unlabeled_data_filename(unsigned code);
  std::string get_next_log_filename(unsigned code);
  std::string get_next_aux_filename(unsigned code);
  std::string get_next_solution_filename(unsigned code);

  // Prints the usage of the tool and raises.
  virtual void exit_with_help() {}
  [[noreturn]] void exit_with_help(unsigned code);
  [[noreturn]] void exit_with_help_for_inconsistent_values(unsigned first_code, unsigned second_code);
  [[noreturn]] void exit_with_usage(const char* usage, std::initializer_list<unsigned> codes);
  void require(bool acceptable, unsigned code) {
    if (!acceptable) exit_with_help(code);
  }

  virtual void display_help(unsigned code) const;
  // Prints nothing if the table has no block of that code.
  void display_block(const Thelp_table& table, unsigned code) const;

  int random_seed = seed_from_clock;
  Tparallel_control parallel_control;
  Tloss_control loss_control;
  bool loss_set = false;
  bool loss_weights_set = false;

 private:
  void check_parameter_list_size();
  bool read_option(const Toption_readers& readers);
  void read_help();
  void read_GPUs();
  void read_loss();
  void read_threads();
  std::string get_next_filename(unsigned code, void (*check_type)(const std::string&));

  void display_offending_tokens(unsigned code) const;
  void display_problem(unsigned code) const;
  void display_separator(const std::string& synopsis) const;
  void display_separator(const std::string& short_synopsis, const std::string& detailed_synopsis) const;
  static void display_specifics(const std::string& lines);
  static void display_ranges(const std::string& lines);
  static void display_defaults(const std::string& lines);

  const char* command_name;
  std::vector<std::string> parameter_list;
  unsigned current_position = 1;
  bool display_separators = false;
};

}  // namespace nimbar
