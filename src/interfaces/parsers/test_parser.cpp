/*
 * Turns the command line of a test run into the settings of test_control and the file names beside
 * it. Options are read first, then, if wanted, the positional names, and make_consistent comes
 * last because it derives settings from the options as a whole. The vote scenario links the steps:
 * it decides whether a class may follow and whether -o has a say.
 */
#include "interfaces/parsers/test_parser.h"

#include "foundation/io/run_files.h"

namespace nimbar {

void Tcommand_line_parser_svm_test::parse(bool read_filenames) {
  const Toption_readers own_options = {
      {"-o", [&] { read_roc_style(test_control.vote_control); }},
      {"-v", [&] { read_vote(test_control.vote_control); }},
  };
  parse_options("-d-h-GPU-L-T", own_options);
  if (read_filenames) read_positional_names();
  make_consistent();
}

void Tcommand_line_parser_svm_test::read_vote(Tvote_control& vote) {
  vote.weighted = get_next_bool(HELP_VOTE);
  vote.scenario = get_next_enum(HELP_VOTE, VOTE_CLASSIFICATION, VOTE_NPL);
  // The class is looked for after scenario 2 only: -v 1 2 1 sets it to 1, while -v 1 2 leaves it
  // as it was.
  if (vote.scenario == VOTE_NPL && next_parameter_is_number()) vote.npl_class = get_next_class(HELP_VOTE);
}

void Tcommand_line_parser_svm_test::read_roc_style(Tvote_control& vote) {
  display_roc_style = get_next_bool(HELP_ROC_STYLE);
  if (vote.scenario != VOTE_NPL) vote.npl_class = -1;
}

void Tcommand_line_parser_svm_test::read_positional_names() {
  train_filename = get_next_labeled_data_filename(HELP_MISSING_TRAIN_FILE);
  test_control.sol_filename = get_next_solution_filename(HELP_MISSING_SOLUTION_FILE);
  test_filename = get_next_data_filename(HELP_MISSING_TEST_FILE);
  test_control.log_test_filename = get_next_log_filename(HELP_MISSING_LOG_FILE);
  result_file_given = token_is_left();
  if (result_file_given) result_filename = get_next_filename(HELP_UNKNOWN_ERROR);
  if (token_is_left()) test_control.summary_log_filename = get_next_log_filename(HELP_MISSING_LOG_FILE);
  // Before anything is read. The run judges the names of its settings again, for hosts that give them without a parser.
  Trun_files files = test_control.files();
  // These names lie outside test_control, so its own list of files lacks them.
  files.inputs.insert(files.inputs.end(), {train_filename, test_filename});
  files.outputs.push_back(result_filename);
  check_run_files(files);
}

void Tcommand_line_parser_svm_test::make_consistent() {
  Tcommand_line_parser::make_consistent();
  test_control.loss_control = loss_control;
  test_control.parallel_control = parallel_control;

  Tvote_control& vote = test_control.vote_control;
  vote.use_weights_from_training = !loss_weights_set;
  // Only classification keeps the value given by -o; regression forces false and NPL true,
  // wherever -o stood on the line.
  if (vote.scenario != VOTE_CLASSIFICATION) display_roc_style = vote.scenario == VOTE_NPL;
}

void Tcommand_line_parser_svm_test::exit_with_help() {
  exit_with_usage(test_usage,
                  {HELP_DISPLAY, HELP_GPU, HELP_ON_HELP, HELP_ROC_STYLE, HELP_TEST_LOSS, HELP_THREADS, HELP_VOTE});
}

void Tcommand_line_parser_svm_test::display_help(unsigned code) const {
  Tcommand_line_parser::display_help(code);
  display_block(test_help, code);
}

}  // namespace nimbar
