#pragma once

#include <string>

#include "interfaces/parsers/command_line_parser.h"
#include "prediction/test_control.h"

namespace nimbar {

// The arguments of a test run, in the syntax of vev-odar.
class Tcommand_line_parser_svm_test final : public Tcommand_line_parser {
 public:
  Tcommand_line_parser_svm_test() : Tcommand_line_parser("vev-odar") {}

  // Without `read_filenames`, whatever follows the options is ignored.
  void parse(bool read_filenames);

  Ttest_control test_control;
  bool display_roc_style = false;  // for a caller that prints the errors: the library does not read it
  std::string train_filename;
  std::string test_filename;
  std::string result_filename;
  bool result_file_given = true;

 private:
  void read_vote(Tvote_control& vote);
  void read_roc_style(Tvote_control& vote);
  void read_positional_names();
  void make_consistent();

  void exit_with_help() override;
  void display_help(unsigned code) const override;
};

}  // namespace nimbar
