/*
 * Reads the command line of a selection run into select_control and train_filename. parse first
 * lets the base class walk the options, with readers for this tool's own ones, and then takes the
 * filenames in a fixed order. The two help overrides add this tool's usage and blocks to the
 * shared ones.
 */
#include "interfaces/parsers/select_parser.h"

#include "foundation/io/file_types.h"
#include "foundation/io/run_files.h"

namespace nimbar {

void Tcommand_line_parser_svm_select::parse(bool read_filenames) {
  const Toption_readers own_options = {
      {"-N", [&] { read_npl(); }},
      {"-R", [&] { read_select_method(); }},
      {"-W", [&] { select_control.weight_number = get_next_count(HELP_WEIGHT_NUMBER, 0); }},
  };
  // Of the shared options only -d and -h are accepted; the others, such as -T, are refused as
  // unknown.
  parse_options("-d-h", own_options);
  if (read_filenames) read_positional_names();
  make_consistent();
}

void Tcommand_line_parser_svm_select::read_npl() {
  select_control.npl = true;
  // Both arguments are required, as in "-N 1 0.05": a class of -1 or 1, then a constraint from 0
  // to 1, bounds included.
  select_control.npl_class = get_next_class(HELP_NPL);
  select_control.npl_constraint = get_next_number(HELP_NPL, 0.0, 1.0);
}

void Tcommand_line_parser_svm_select::read_select_method() {
  select_control.select_method = get_next_enum(HELP_SELECT_METHOD, SELECT_ON_ENTIRE_TRAIN_SET, SELECT_ON_EACH_FOLD);
}

void Tcommand_line_parser_svm_select::read_positional_names() {
  train_filename = get_next_labeled_data_filename(HELP_MISSING_TRAIN_FILE);
  select_control.log_train_filename = get_next_log_filename(HELP_MISSING_LOG_FILE);
  // The auxiliary name is derived from the training log and takes no token.
  select_control.aux_filename = convert_log_to_aux_filename(select_control.log_train_filename);
  select_control.log_select_filename = get_next_log_filename(HELP_MISSING_LOG_FILE);
  select_control.sol_filename = get_next_solution_filename(HELP_MISSING_SOLUTION_FILE);
  if (token_is_left()) select_control.summary_log_filename = get_next_log_filename(HELP_MISSING_LOG_FILE);
  // Before anything is read. The run judges the names of its settings again, for hosts that give them without a parser.
  Trun_files files = select_control.files();
  // The training file is kept outside select_control, so it has to join the inputs before the
  // check.
  files.inputs.push_back(train_filename);
  check_run_files(files);
}

void Tcommand_line_parser_svm_select::exit_with_help() {
  exit_with_usage(select_usage, {HELP_DISPLAY, HELP_ON_HELP, HELP_NPL, HELP_SELECT_METHOD, HELP_WEIGHT_NUMBER});
}

void Tcommand_line_parser_svm_select::display_help(unsigned code) const {
  Tcommand_line_parser::display_help(code);
  display_block(select_help, code);
}

}  // namespace nimbar
