// The error exits of the parsers and the layout of their help. Display level 0 shows the synopses, level 1 all of it.

#include <algorithm>

#include "foundation/console.h"
#include "foundation/lasting.h"
#include "interfaces/parsers/command_line_parser.h"

namespace nimbar {

namespace {

// The common end of the three error exits, which are themselves declared not to return and so rely
// on it.
[[noreturn]] void end_help_and_exit(int error_type) {
  flush_info("\n\n");
  flush_exit(error_type, "%s", "");
}

void display_section(const char* heading, const std::string& lines) {
  // Empty lines drop the heading too, so a block may leave a section unset without a bare heading
  // being shown.
  if (!lines.empty()) flush_info(1, "\n%s%s", heading, lines.c_str());
}

}  // namespace

void Tcommand_line_parser::exit_with_help(unsigned code) {
  // Raises the level so that the detailed sections appear even after "-d 0".
  info_mode = 1;
  // When the arguments have run out, the position lies one past the last token, and
  // display_offending_tokens would index beyond the list.
  if (token_is_left()) display_offending_tokens(code);
  display_help(code);
  end_help_and_exit(ERROR_SILENT);
}

void Tcommand_line_parser::exit_with_help_for_inconsistent_values(unsigned first_code, unsigned second_code) {
  // Such values were each read without error, so no single token is to blame, and the help of both
  // options is shown instead.
  info_mode = 1;
  flush_info(
      "\n\nThe command line consistency check of %s detected a problem with\n"
      "inconsistent values for the following options:\n\n",
      command_name);
  display_help(first_code);
  display_help(second_code);
  end_help_and_exit(ERROR_INCONSISTENT_VALUES);
}

void Tcommand_line_parser::exit_with_usage(const char* usage, std::initializer_list<unsigned> codes) {
  // Separators are on only after "-h 1", where they divide the blocks; the plain heading stands in
  // for them otherwise. The blocks follow in the order of the codes.
  flush_info("%s%s", usage, display_separators ? "" : "\nOptions:");
  for (const unsigned code : codes) display_help(code);
  end_help_and_exit(ERROR_SILENT);
}

void Tcommand_line_parser::display_offending_tokens(unsigned code) const {
  flush_info("\n\nThe command line parser of %s detected a problem with the following\noption:\n\n", command_name);
  // Starts at the option that owns the bad argument. The lower bound of 1 keeps the program name
  // out when no option precedes it.
  const unsigned first = code == HELP_UNKNOWN_OPTION ? current_position : std::max(get_current_option_position(), 1u);
  // A current token that is itself an option means that an argument was missing, so it is left
  // off. For "-T -h" the range is 1 to 2 and prints "-T"; for "-T x" it is 1 to 3 and prints "-T
  // x".
  const unsigned end = parameter_is_option(current_position) ? current_position : current_position + 1;
  for (unsigned position = first; position < end; position++) flush_info("%s ", parameter_list[position].c_str());
  flush_info("\n");
  if (code > HELP_UNKNOWN_OPTION) flush_info("\nThe correct usage of this option is:\n");
}

// Codes with a message in display_problem have no block in shared_help, so at most one of the two
// prints. Codes of a single tool print nothing here and are left to the override of its parser.
void Tcommand_line_parser::display_help(unsigned code) const {
  display_problem(code);
  display_block(shared_help, code);
}

void Tcommand_line_parser::display_problem(unsigned code) const {
  static const auto& missing_files = lasting(new std::map<unsigned, const char*>{
      {HELP_MISSING_DATA_FILE, "data set"},
      {HELP_MISSING_TRAIN_FILE, "training data set"},
      {HELP_MISSING_TEST_FILE, "test data set"},
      {HELP_MISSING_LOG_FILE, "log file"},
      {HELP_MISSING_SOLUTION_FILE, "solution file"},
  });
  if (code == HELP_UNKNOWN_ERROR) {
    flush_info("\nAn unknown error occurred while reading the %d-th token. Use option -h\nto analyze manually!\n",
               current_position);
  } else if (code == HELP_UNKNOWN_OPTION) {
    flush_info("\nThe option %s does not exist. Use option -h to see all available options.\n",
               parameter_list.at(current_position).c_str());
  } else if (missing_files.contains(code)) {
    flush_info("\n\nThe command line parser of %s detected the following problem:\n", command_name);
    flush_info("\nMissing filename for %s.\n", missing_files.at(code));
  }
}

void Tcommand_line_parser::display_block(const Thelp_table& table, unsigned code) const {
  if (!table.contains(code)) return;
  // The block is built once and kept, so all its sections come from the same records.
  const Thelp_block block = table.at(code)();
  // Without variants the synopsis is passed for both forms and reads the same at either level.
  display_separator(block.synopsis, block.variants.empty() ? block.synopsis : block.variants);
  flush_info(1, "%s", block.description.c_str());
  display_specifics(block.specifics);
  display_ranges(block.ranges);
  display_defaults(block.defaults);
  display_section("", block.remark);
}

void Tcommand_line_parser::display_separator(const std::string& synopsis) const {
  if (display_separators) flush_info(1, "\n%s\n", std::string(80, '-').c_str());
  flush_info("\n%s", synopsis.c_str());
  flush_info(1, "\n\n");
}

void Tcommand_line_parser::display_separator(const std::string& short_synopsis,
                                             const std::string& detailed_synopsis) const {
  // Asks whether text of level 1 would show now, so the heading matches the sections that follow
  // it.
  display_separator(flush_info_will_show(1) ? detailed_synopsis : short_synopsis);
}

void Tcommand_line_parser::display_specifics(const std::string& lines) {
  display_section("Meaning of specific values:\n", lines);
}

void Tcommand_line_parser::display_ranges(const std::string& lines) { display_section("Allowed values:\n", lines); }

void Tcommand_line_parser::display_defaults(const std::string& lines) { display_section("Default values:\n", lines); }

}  // namespace nimbar
