#pragma once

#include <string>

#include "interfaces/parsers/command_line_parser.h"
#include "prediction/select_control.h"

namespace nimbar {

// The arguments of a selection run, in the syntax of diz-irezod.
class Tcommand_line_parser_svm_select final : public Tcommand_line_parser {
 public:
  Tcommand_line_parser_svm_select() : Tcommand_line_parser("diz-irezod") {}

  // Without `read_filenames`, whatever follows the options is ignored.
  void parse(bool read_filenames);

  Tselect_control select_control;
  std::string train_filename;

 private:
  void read_npl();
  void read_select_method();
  void read_positional_names();

  void exit_with_help() override;
  void display_help(unsigned code) const override;
};

}  // namespace nimbar
