/*
 * Supplies the help of the test command: a usage text, and a table that leads from a help code to
 * the function that builds the block of that option. The parser prints the usage when it exits
 * with help and looks up single blocks by code. Syntax and ranges are literal text, so a change to
 * the way -v or -o is read has to be repeated here by hand.
 */
#include "foundation/console.h"
#include "foundation/lasting.h"
#include "interfaces/parsers/help_blocks.h"
#include "prediction/vote_control.h"

namespace nimbar {

// The raw string begins right after the parenthesis, so the usage opens with an empty line.
const char* const test_usage = R"(

vev-odar [options] <trainfile> <solfile> <testfile> <logfile> [<resultfile>] [<summary_log_file>]

vev-odar reads the SVM decision functions produced by diz-irezod from <solfile>
and their support vectors from <trainfile>. For each task recorded in <solfile>
it then produces a weighted predictor generated from the decision functions of
the task. These predictors are applied to the samples of <testfile>. Their
performance is recorded in <logfile> and their predictions are saved in the
optional <resultfile>.

Allowed extensions:
<trainfile>:  .csv, .lsv, and .uci
<solfile>:    .sol
<logfile>:    .log
<testfile>:   .csv, .lsv, .uci, and .nla
<resultfile>: unspecified
)";

namespace {

Thelp_block vote() {
  // A freshly constructed control supplies the printed defaults, which therefore follow any change
  // of its initial values.
  const Tvote_control fresh;
  return {.synopsis = "-v <weighted> <scenario> [<npl_class>]",
          .description =
              "Sets the vote that combines the decision functions of the folds. With\n"
              "<weighted> = 1 a fold counts the more the smaller its validation error is;\n"
              "otherwise all count alike. <npl_class> is the label on which false alarms are\n"
              "counted, and can only be given for the NPL scenario.\n",
          .specifics =
              "<scenario> = 0   classification: decision values become -1 or +1, then vote\n"
              "<scenario> = 1   regression: the decision values themselves are averaged\n"
              "<scenario> = 2   NPL: as classification, but the weights come from the\n"
              "                 validation errors on the samples not labelled <npl_class>\n",
          .ranges =
              "<weighted>:  0 or 1\n"
              "<scenario>:  integer from 0 to 2\n"
              "<npl_class>: -1 or 1\n",
          .defaults = formatted("<weighted>  = %d\n"
                                "<scenario>  = %u\n"
                                "<npl_class> = %d\n",
                                fresh.weighted, fresh.scenario, fresh.npl_class)};
}

// The default cannot be a number: a regression vote switches the display off, an NPL vote switches
// it on.
Thelp_block roc_style() {
  return {.synopsis = "-o <display_roc_style>",
          .description = "Says whether classification errors are displayed as true and false positives.\n",
          .ranges = "<display_roc_style>: 0 or 1\n",
          .defaults = "<display_roc_style>: Depends on option -v\n"};
}

}  // namespace

// The entries name the functions without calling them, so no text is built here.
const Thelp_table& test_help = lasting(new Thelp_table{{HELP_VOTE, vote}, {HELP_ROC_STYLE, roc_style}});

}  // namespace nimbar
