/*
 * Walks a list of command line tokens with one shared index, current_position, and turns them into
 * settings. parse_options steps from option to option and hands each to a reader found by its
 * name; the reader steps onto its arguments before reading them and stops on the last. Filename
 * readers work the other way round: they read the current token and then step past it. Failed
 * checks go through require, which prints the help for the given code and raises, so a reader that
 * returns has read valid input. setup must run before parsing.
 */
#include "interfaces/parsers/command_line_parser.h"

#include <algorithm>
#include <type_traits>

#include "foundation/console.h"
#include "foundation/io/file_types.h"
#include "foundation/number_text.h"

namespace nimbar {

void Tcommand_line_parser::setup(int argc, const char* const* argv) {
  // A negative argc counts as zero and gives an empty list, which check_parameter_list_size then
  // treats like a call without arguments.
  parameter_list.assign(argv, argv + std::max(argc, 0));
}

void Tcommand_line_parser::check_parameter_list_size() {
  if (parameter_list.size() > 1) return;
  // With nothing but the program name, the user gets the short help, so the level drops to 0
  // before the virtual exit_with_help prints.
  info_mode = 0;
  exit_with_help();
}

void Tcommand_line_parser::parse_options(const std::string& option_list, const Toption_readers& own_options) {
  check_parameter_list_size();
  // The increment moves from the last argument of one option to the next token. With "prog -d 2
  // file", the reader of -d leaves the position on 2, the increment makes it 3, and "file" ends
  // the loop.
  for (current_position = 1; token_is_left() && parameter_list[current_position].starts_with('-'); current_position++)
    require(parse(option_list) || read_option(own_options), HELP_UNKNOWN_OPTION);
}

bool Tcommand_line_parser::read_option(const Toption_readers& readers) {
  const auto reader = readers.find(parameter_list[current_position]);
  if (reader == readers.end()) return false;
  reader->second();
  return true;
}

bool Tcommand_line_parser::parse(const std::string& option_list) {
  // The added "-" makes whole names match: with the list "-d-h", the token "-d" is sought as "-d-"
  // and found in "-d-h-", while "-G" would not match "-GPU". A token such as "-d-h" also passes,
  // but read_option finds no reader of that name and returns false.
  if ((option_list + "-").find(parameter_list[current_position] + "-") == std::string::npos) return false;
  return read_option({
      {"-d", [&] { info_mode = get_next_enum(HELP_DISPLAY, 0, 7); }},
      {"-h", [&] { read_help(); }},
      {"-GPU", [&] { read_GPUs(); }},
      {"-L", [&] { read_loss(); }},
      {"-r", [&] { random_seed = get_next_admitted<int>(HELP_RANDOM_SEED, is_random_seed); }},
      {"-T", [&] { read_threads(); }},
  });
}

void Tcommand_line_parser::read_help() {
  // The level is optional. A number that follows must be 0 or 1, and -h alone means 0. The flag
  // also turns on the separator lines of the detailed help.
  display_separators = next_parameter_is_number() && get_next_bool(HELP_ON_HELP);
  info_mode = display_separators ? 1 : 0;
  exit_with_help();
}

void Tcommand_line_parser::read_GPUs() {
  parallel_control.GPUs = get_next_admitted<int>(HELP_GPU, Tparallel_control::is_GPU_count);
  // The offset is taken only if a number follows, so that the next option or a filename stays for
  // parse_options.
  if (next_parameter_is_number())
    parallel_control.GPU_offset = get_next_admitted<unsigned>(HELP_GPU, Tparallel_control::is_GPU_offset);
}

void Tcommand_line_parser::read_loss() {
  // The type is stored first because read_loss_weights asks it whether weights may follow.
  loss_control.type = get_next_enum(HELP_TEST_LOSS, CLASSIFICATION_LOSS, TEMPLATE_LOSS);
  read_loss_weights(HELP_TEST_LOSS);
  loss_set = true;
}

void Tcommand_line_parser::read_loss_weights(unsigned code) {
  // Weights come as a pair: once the first is there, a missing second is an error. After a loss
  // without weights a number stays unread, so in "-L 2 0.5" the 0.5 ends the options.
  if (!takes_weights(loss_control.type) || !next_parameter_is_number()) return;
  loss_control.neg_weight = get_next_real(code);
  loss_control.pos_weight = get_next_real(code);
  require(are_class_weights(loss_control.neg_weight, loss_control.pos_weight), code);
  loss_weights_set = true;
}

void Tcommand_line_parser::read_threads() {
  parallel_control.threads = get_next_admitted<int>(HELP_THREADS, Tparallel_control::is_thread_count_here);
  if (next_parameter_is_number())
    parallel_control.thread_id_offset =
        get_next_admitted<unsigned>(HELP_THREADS, Tparallel_control::is_thread_id_offset_here);
}

unsigned Tcommand_line_parser::check_parameter_position(unsigned code) {
  // The position moves before the check. If the arguments have run out, it then equals the size of
  // the list, by which exit_with_help sees that there is no current token to print.
  current_position++;
  require(token_is_left(), code);
  return current_position;
}

// Integers are compared as doubles, which hold all of them exactly: no token is long enough to wrap into the range.
template <class Tnumber>
Tnumber Tcommand_line_parser::get_next_number(unsigned code, Tnumber min, Tnumber max) {
  const std::string token = get_next_string(code);
  require(std::is_floating_point_v<Tnumber> || is_integer(token.c_str()), code);
  double value = 0.0;
  // The range is checked before the cast, so "-1" read as unsigned fails against 0 instead of
  // wrapping. A NaN would fail both comparisons.
  require(string_to_number(token.c_str(), value) && value >= min && value <= max, code);
  return static_cast<Tnumber>(value);
}

// The header only declares the template, so other files can link just these three number types.
template int Tcommand_line_parser::get_next_number(unsigned, int, int);
template unsigned Tcommand_line_parser::get_next_number(unsigned, unsigned, unsigned);
template double Tcommand_line_parser::get_next_number(unsigned, double, double);

double Tcommand_line_parser::get_next_number_above(unsigned code, double excluded_min, double max) {
  const double value = get_next_number(code, excluded_min, max);
  // The bound itself passes the inclusive reader and is refused here: with excluded_min 0, the
  // token "0" fails.
  require(value > excluded_min, code);
  return value;
}

int Tcommand_line_parser::get_next_class(unsigned code) {
  const int label = get_next_number(code, -1, 1);
  require(label != 0, code);
  return label;
}

std::vector<double> Tcommand_line_parser::get_next_list(unsigned code, double min, double max) {
  // Brackets are tokens of their own, as in "[ 0.1 1 10 ]". An empty list fails because "]" is not
  // a number, and a missing "]" fails once the tokens run out.
  require(get_next_string(code).starts_with('['), code);
  std::vector<double> values = {get_next_number(code, min, max)};
  while (!next_parameter_equals(']')) values.push_back(get_next_number(code, min, max));
  // Steps onto the closing token, so that the position ends on the last argument as parse_options
  // expects.
  current_position++;
  return values;
}

bool Tcommand_line_parser::next_parameter_is_number() const {
  return current_position + 1 < parameter_list.size() && is_real(parameter_list[current_position + 1].c_str());
}

bool Tcommand_line_parser::next_parameter_equals(char first_character) const {
  return current_position + 1 < parameter_list.size() &&
         parameter_list[current_position + 1].starts_with(first_character);
}

bool Tcommand_line_parser::parameter_is_option(unsigned position) const {
  const std::string& token = parameter_list[position];
  // Used to report errors. parse_options itself looks only at the '-', so a negative number where
  // an option should stand is refused as unknown.
  return token.starts_with('-') && !is_real(token.c_str());
}

unsigned Tcommand_line_parser::get_current_option_position() const {
  // The position starts at 1 and never falls below it, so the subtraction cannot wrap. The walk
  // stops at token 0 if no option is found.
  unsigned position = current_position - 1;
  while (position > 0 && !parameter_is_option(position)) position--;
  return position;
}

std::string Tcommand_line_parser::get_next_filename(unsigned code) {
  // No step comes first, since parse_options already leaves the position on the first token after
  // the options.
  require(token_is_left(), code);
  return parameter_list[current_position++];
}

std::string Tcommand_line_parser::get_next_filename(unsigned code, void (*check_type)(const std::string&)) {
  std::string filename = get_next_filename(code);
  check_type(filename);
  return filename;
}

std::string Tcommand_line_parser::get_next_data_filename(unsigned code) {
  return get_next_filename(code, check_data_filename);
}

std::string Tcommand_line_parser::get_next_labeled_data_filename(unsigned code) {
  return get_next_filename(code, check_labeled_data_filename);
}

std::string Tcommand_line_parser::get_next_unlabeled_data_filename(unsigned code) {
  return get_next_filename(code, check_unlabeled_data_filename);
}

std::string Tcommand_line_parser::get_next_log_filename(unsigned code) {
  return get_next_filename(code, check_log_filename);
}

std::string Tcommand_line_parser::get_next_aux_filename(unsigned code) {
  return get_next_filename(code, check_aux_filename);
}

std::string Tcommand_line_parser::get_next_solution_filename(unsigned code) {
  return get_next_filename(code, check_solution_filename);
}

}  // namespace nimbar
