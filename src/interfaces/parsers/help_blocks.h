#pragma once

// What the parsers say about each option, in the full help and when the option is used wrongly.

#include <cstddef>
#include <map>
#include <string>

namespace nimbar {

// A reader of arguments takes the code whose help is shown if it fails.
enum HELP_CODES : unsigned {
  HELP_UNKNOWN_ERROR,
  HELP_UNKNOWN_OPTION,
  HELP_ON_HELP,
  HELP_DISPLAY,
  HELP_GPU,
  HELP_TEST_LOSS,
  HELP_RANDOM_SEED,
  HELP_THREADS,

  HELP_MISSING_DATA_FILE = 20,
  HELP_MISSING_TRAIN_FILE,
  HELP_MISSING_TEST_FILE,
  HELP_MISSING_LOG_FILE,
  HELP_MISSING_SOLUTION_FILE,

  HELP_ADAPTIVE_SEARCH = 31,
  HELP_FOLDS,
  HELP_GAMMAS,
  HELP_INITIALIZATION,
  HELP_KERNEL,
  HELP_LAMBDAS,
  HELP_TRAIN_LOSS,
  HELP_PARTITION,
  HELP_SOLVER_LIMITS,
  HELP_SOLVER,
  HELP_WEIGHTS,
  HELP_WORKING_SETS,

  HELP_NPL = 60,
  HELP_SELECT_METHOD,
  HELP_WEIGHT_NUMBER,

  HELP_VOTE = 71,
  HELP_ROC_STYLE
};

inline constexpr std::size_t help_width = 80;

// The short help shows only the synopsis. The other texts are whole lines of at most `help_width` characters, and a
// section without text is left out.
struct Thelp_block {
  std::string synopsis = {};
  std::string variants = {};  // takes the place of the synopsis in the detailed help
  std::string description = {};
  std::string specifics = {};
  std::string ranges = {};
  std::string defaults = {};
  std::string remark = {};
};

// A block is made when it is shown, from fresh settings records and the processors of the machine.
using Thelp_table = std::map<unsigned, Thelp_block (*)()>;

extern const Thelp_table& shared_help;
extern const Thelp_table& train_help;
extern const Thelp_table& select_help;
extern const Thelp_table& test_help;

// What stands before the options in the full help.
extern const char* const train_usage;
extern const char* const select_usage;
extern const char* const test_usage;

}  // namespace nimbar
