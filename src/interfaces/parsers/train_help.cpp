/*
 * Builds the help of the training command, one function per option, and collects these functions
 * in a table under their help codes. The parser shows blocks from that table and prints the usage
 * text when it exits with help. Many defaults are read from freshly constructed control objects
 * and so follow a change there, while syntax, ranges and the meaning of the numbers are literal
 * text that has to be kept in step with the parser by hand. The block of -P is different: a loop
 * over the partition methods assembles it from their descriptions and from the same presets that
 * the parser walks through.
 */
#include <array>
#include <string>
#include <variant>
#include <vector>

#include "cross_validation/working_set_control.h"
#include "foundation/console.h"
#include "foundation/lasting.h"
#include "interfaces/parsers/help_blocks.h"
#include "prediction/train_control.h"

namespace nimbar {

// The names stand in the order in which read_positional_names takes them. The two optional ones
// are told apart by position alone, so a solution file can only be given after a summary log.
const char* const train_usage = R"(

zoz-odidi [options] <trainfile> <logfile> [<summary_log_file>] [<solution_file>]

zoz-odidi builds several SVM decision functions with the help of the samples in
<trainfile>. The collected information including the validation errors are
recorded in <logfile> and an additional .aux file. Optionally, the SVM decision
functions can be saved in <solution_file>.

Allowed extensions:
<trainfile>:  .csv, .lsv, and .uci
<logfile>:    .log
<solfile>:    .sol
)";

namespace {

// The option and the field have opposite senses: -a 1 asks for the adaptive search, while the
// control stores full_search, hence the negation in the defaults. With both limits at 2, a line of
// lambdas ends once the validation error has risen twice in a row, and a gamma three steps away
// from the best one so far is skipped, whereas one two steps away is still trained.
Thelp_block adaptive_search() {
  const Ttrain_control fresh;
  return {.synopsis = "-a <adaptive_search> [<max_number_of_increases>] [<max_number_of_worse_gammas>]",
          .description =
              "Says whether the whole grid of hyper-parameters is trained, or whether an\n"
              "adaptive search leaves out the parts that promise little. The larger its two\n"
              "limits are, the less it leaves out.\n",
          .specifics =
              "<adaptive_search>              1 switches the adaptive search on\n"
              "<max_number_of_increases>      a line of lambdas ends after so many rises of\n"
              "                               the validation error in a row\n"
              "<max_number_of_worse_gammas>   gammas more than so many steps away from the\n"
              "                               best one so far are skipped\n",
          .ranges =
              "<adaptive_search>:            0 or 1\n"
              "<max_number_of_increases>:    integer of at least 1\n"
              "<max_number_of_worse_gammas>: integer of at least 1\n",
          .defaults = formatted("<adaptive_search>            = %d\n"
                                "<max_number_of_increases>    = %u\n"
                                "<max_number_of_worse_gammas> = %d\n",
                                !fresh.full_search, fresh.max_number_of_increases, fresh.max_number_of_worse_gammas)};
}

// <neg_fraction> has no line among the defaults because only kind 5 takes it, and there it is
// required. That kind needs four values, as in -f 5 10 0.5 0.3, which asks for ten folds in which
// three samples out of ten have the label -1. For the other kinds <train_fraction> may be left
// out, and the printed default then stays in force.
Thelp_block folds() {
  const Tfold_control fresh;
  return {.synopsis = "-f <kind> <number> [<train_fraction>] [<neg_fraction>]",
          .description =
              "Sets how the folds are made and how many there are. With a <train_fraction>\n"
              "below 1.0 only that share of the samples is put into folds. Each fold is then\n"
              "trained on alone, and the remaining samples validate all of them.\n",
          .specifics =
              "<kind> = 1   each fold is a contiguous block of samples\n"
              "<kind> = 2   the samples are dealt out to the folds in turn\n"
              "<kind> = 3   random folds\n"
              "<kind> = 4   random folds that keep the proportions of the classes\n"
              "<kind> = 5   a random subset in which the share <neg_fraction> has the label -1;\n"
              "             both fractions are required\n",
          .ranges =
              "<kind>:           integer from 1 to 5\n"
              "<number>:         integer of at least 1\n"
              "<train_fraction>: number above 0.0 and at most 1.0\n"
              "<neg_fraction>:   number above 0.0 and below 1.0\n",
          .defaults = formatted("<kind>           = %u\n"
                                "<number>         = %u\n"
                                "<train_fraction> = %1.2f\n",
                                fresh.kind, fresh.number_of_folds, fresh.train_fraction)};
}

// Two forms share this option, so the synopsis stays general and the variants spell them out; the
// parser tells them apart by the opening bracket. Geometric spacing means a constant ratio between
// neighbours: -g 3 0.1 10 stands for the widths 0.1, 1 and 10. The defaults are printed with three
// decimals, so an end point below 0.0005 would show up as 0.000 and need a longer format.
Thelp_block gammas() {
  const Tgrid_control fresh;
  return {
      .synopsis = "-g [<option_1> ...]",
      .variants = "-g <size> <min_gamma> <max_gamma> [<scale>]\n-g <gamma_list>",
      .description =
          "Sets the kernel widths of the grid: <size> geometrically spaced ones between\n"
          "the two end points, or those of the list.\n",
      .specifics =
          "<scale> = 1   the end points are adapted to the number of samples, to their\n"
          "              dimension and to the diameter of their cell\n",
      .ranges =
          "<size>:       integer of at least 1\n"
          "<min_gamma>:  number above 0.0\n"
          "<max_gamma>:  number above 0.0\n"
          "<scale>:      0 or 1\n"
          "<gamma_list>: numbers above 0.0, written as in [ 0.5 1 2 ]\n",
      .defaults = formatted("<size>      = %u\n"
                            "<min_gamma> = %1.3f\n"
                            "<max_gamma> = %1.3f\n"
                            "<scale>     = %d\n",
                            fresh.gamma_steps, fresh.min_gamma_unscaled, fresh.max_gamma_unscaled, fresh.scale_gamma)};
}

// The defaults are words because they depend on the solver. Methods 0 and 1 need no previous
// solution, which is why only they can open a line of lambdas. For the scaling methods, let C go
// from 1 to 2: method 3 doubles all coefficients, so 0.4 becomes 0.8 and 1 becomes 2, while method
// 4 moves the coefficient at its bound from 1 to 2 and leaves the 0.4 alone.
Thelp_block initialization() {
  return {.synopsis = "-i <cold> <warm>",
          .description =
              "Sets the coefficients from which the solver starts: <cold> for the first lambda\n"
              "of a line, <warm> for the others. This is meant for special situations, such as\n"
              "trying out a new solver or working with the kernel cache.\n",
          .specifics =
              "0   all coefficients are zero\n"
              "1   all coefficients are C\n"
              "2   the coefficients of the previous solution\n"
              "3   all of those, multiplied by C_new/C_old, from large lambdas to small ones\n"
              "4   as 3, but only the coefficients that sit at their bound move with it\n"
              "5   as 3, from small lambdas to large ones\n"
              "6   as 4, from small lambdas to large ones\n",
          .ranges =
              "<cold>: 0 or 1\n"
              "<warm>: integer from 0 to 6\n"
              "Each solver admits only some methods. Its cold ones are also warm ones.\n",
          .defaults =
              "<cold> = the most efficient method of the solver\n"
              "<warm> = the most efficient method of the solver\n"};
}

// The number of arguments varies, because a size follows only a training model with the value 2.
// In -k 0 2 500 1 1 0 the training pre-kernel matrix is cached in 500 MB, the training kernel
// matrix and the validation pre-kernel matrix are stored contiguously, and the validation kernel
// matrix is not. One default line speaks for all four models, and its number comes from
// memory_model_kernel; giving one model a default of its own would call for a separate line.
Thelp_block kernel() {
  const Tkernel_control fresh;
  return {.synopsis = "-k <type> [aux-file] [<Tr_mm_Pr> [<size_P>] <Tr_mm> [<size>] <Va_mm_Pr> <Va_mm>]",
          .description =
              "Sets the kernel and, optionally, how its four matrices are kept in memory. Tr\n"
              "stands for training and Va for validation; Pr is the pre-kernel matrix, which\n"
              "holds the distances. The four memory models come together or not at all. A size\n"
              "follows a cached training matrix, and no other.\n",
          .specifics =
              "<type> = 0     Gaussian RBF kernel\n"
              "<type> = 1     Poisson kernel\n"
              "<type> = 2     hierarchical Gauss kernel with one node\n"
              "<type> = 3     experimental hierarchical Gauss kernel\n"
              "aux-file       describes the hierarchy; given for the types 2 and 3 only\n"
              "<X_mm_Y> = 0   not contiguously stored matrix\n"
              "<X_mm_Y> = 1   contiguously stored matrix\n"
              "<X_mm_Y> = 2   cached matrix, with the size of the cache in MB\n"
              "<X_mm_Y> = 3   no matrix stored\n"
              "NOTICE: Not all possible combinations are allowed.\n",
          .ranges =
              "<type>:   integer from 0 to 3\n"
              "<X_mm_Y>: integer from 0 to 3\n"
              "<size_P>: integer from 1 to 2147483646\n"
              "<size>:   integer from 1 to 2147483646\n",
          .defaults = formatted("<type>   = %u\n"
                                "<X_mm_Y> = %u\n"
                                "<size_P> = %u\n"
                                "<size>   = %u\n",
                                fresh.kernel_type, fresh.memory_model_kernel, fresh.pre_kernel_cache_size,
                                fresh.kernel_cache_size)};
}

// The last optional flag depends on the form: after end points it is <scale>, after a list
// <interpret_as_C>. Scaling touches the lower end point alone: with n = 500, a <min_lambda> of
// 0.01 becomes 0.00002 and <max_lambda> stays. Read as C with the same n, a list entry 1 gives
// lambda = 1 / (2 * 1 * 500) = 0.001 and an entry 10 gives 0.0001, so the larger C is the smaller
// lambda.
Thelp_block lambdas() {
  const Tgrid_control fresh;
  return {.synopsis = "-l [<option_1> ...]",
          .variants = "-l <size> <min_lambda> <max_lambda> [<scale>]\n-l <lambda_list> [<interpret_as_C>]",
          .description =
              "Sets the regularization parameters of the grid: <size> geometrically spaced ones\n"
              "between the two end points, or those of the list, which is put in order.\n",
          .specifics =
              "<scale> = 1            <min_lambda> is divided by the average number n of\n"
              "                       training samples per fold\n"
              "<interpret_as_C> = 1   the list holds values of C, and lambda = 1 / (2 C n)\n",
          .ranges =
              "<size>:           integer of at least 1\n"
              "<min_lambda>:     number above 0.0\n"
              "<max_lambda>:     number above 0.0\n"
              "<scale>:          0 or 1\n"
              "<lambda_list>:    numbers above 0.0, written as in [ 0.1 0.01 ]\n"
              "<interpret_as_C>: 0 or 1\n",
          .defaults = formatted("<size>           = %u\n"
                                "<min_lambda>     = %1.3f\n"
                                "<max_lambda>     = %1.3f\n"
                                "<scale>          = %d\n"
                                "<interpret_as_C> = %d\n",
                                fresh.lambda_steps, fresh.min_lambda_unscaled, fresh.max_lambda, fresh.scale_lambda,
                                fresh.interpret_as_C)};
}

// The first number behind the loss is taken as the clipping value, so weights need one in front of
// them: in -L 4 -1 0.2 0.8 the weights are 0.2 and 0.8, while in -L 4 0.2 0.8 the 0.2 would be the
// clipping value. With <clipp> = -1.0 and labels from -2 to 3, predictions are clipped at 3. Apart
// from the clipping value, the defaults depend on -S and -w and are therefore given in words.
Thelp_block loss() {
  return {.synopsis = "-L <loss> [<clipp>] [<neg_weight> <pos_weight>]",
          .description =
              "Sets the loss with which the empirical errors are computed. In validation,\n"
              "predictions are first clipped at <clipp>. Only the losses 0, 3 and 4 take\n"
              "weights, and only after a clipping value.\n",
          .specifics =
              "<loss> = 0       binary classification loss\n"
              "<loss> = 2       least squares loss\n"
              "<loss> = 3       weighted least squares loss\n"
              "<loss> = 4       pinball loss\n"
              "<loss> = 5       hinge loss\n"
              "<loss> = 6       template loss, which belongs to the template solver\n"
              "<clipp> = -1.0   as tightly as the labels allow: at the largest absolute one\n"
              "<clipp> =  0.0   no clipping\n",
          .ranges =
              "<loss>:       0, or integer from 2 to 6\n"
              "<clipp>:      number of at least -1.0\n"
              "<neg_weight>: number of at least 0.0\n"
              "<pos_weight>: number of at least 0.0\n",
          .defaults = formatted("<loss>       = the native loss of the solver chosen by -S\n"
                                "<clipp>      = %1.3f\n"
                                "<neg_weight> = the negative weight of each pair set by -w\n"
                                "<pos_weight> = the positive weight of each pair set by -w\n",
                                Tloss_control().clipp_value)};
}

// What each method of partition does, broken into lines. The help adds the defaults of its arguments.
constexpr std::array<const char*, PARTITION_TYPES_MAX> partition_descriptions = {
    "No partition: each task is one cell.",
    "Random chunks of at most about <size> samples.",
    "<number> random chunks.",
    "Voronoi cells of radius <radius>. Here and below, the centres are\n"
    "sought among <subset_size> random samples; 0 stands for all.",
    "Voronoi cells of at most <size> samples. With <reduce> = 1 a\n"
    "heuristic makes do with fewer cells.",
    "Overlapping regions of <size> samples. Regions are added until only\n"
    "<ignore_fraction> times <size> samples lie in none; those join the\n"
    "nearest region. All of this is done <covers> times.",
    "Cells as for type 4, but found by a tree, which is faster on large\n"
    "data. A node divides its samples into parts that are smaller by\n"
    "<shrink_factor>. It makes final cells at once if it needs fewer\n"
    "than <max_width> of them or lies at <max_depth>; 0 lifts a limit.",
};

// The type of the member pointer in the preset decides the format, since the value alone does not
// tell what kind of field it is meant for. A field of type double is shown with one decimal,
// anything else as a whole number after a cast that cuts off a fraction: the value 2 reads 2.0 for
// the former and 2 for the latter, and a flag reads 0 or 1.
std::string text_of(const Tpartition_preset& preset) {
  if (std::holds_alternative<double Tworking_set_control::*>(preset.field)) return formatted("%1.1f", preset.value);
  return formatted("%u", static_cast<unsigned>(preset.value));
}

// The presets of the arguments of a method, on as few lines of the help as they fit on.
std::string partition_defaults(unsigned method, const std::string& indent) {
  std::vector<std::string> entries;
  // A preset without an argument name cannot be given on the command line, so the help leaves it
  // out. The parser skips it by the same test.
  for (const Tpartition_preset& preset : partition_presets(method))
    if (preset.argument != nullptr) entries.push_back(formatted("<%s> = %s", preset.argument, text_of(preset).c_str()));
  // Without this return, a method that has no named preset would end in a heading with nothing
  // behind it.
  if (entries.empty()) return "";

  std::string text = indent + (entries.size() == 1 ? "Default:" : "Defaults:");
  // Position in the text at which the current line begins, so that text.size() - line_start is the
  // length of that line, indent included.
  std::size_t line_start = 0;
  for (std::size_t entry = 0; entry < entries.size(); entry++) {
    // The comma is joined to its entry before anything is measured, so it cannot push a line over
    // the limit.
    const std::string words = entries[entry] + (entry + 1 < entries.size() ? "," : "");
    // The 1 stands for the blank in front of the entry. An indent of 13 characters and the 9 of
    // "Defaults:" make 22, and an entry of 14 brings the line to 22 + 1 + 14 = 37, which is the
    // number held against help_width. Entries are measured whole and so are not split; one that is
    // wider than a line still gets a line of its own.
    if (text.size() - line_start + 1 + words.size() <= help_width) {
      text += " " + words;
    } else {
      // Computed before the line break is appended, hence the 1: the new line starts just behind
      // that break.
      line_start = text.size() + 1;
      text += "\n" + indent + words;
    }
  }
  return text + "\n";
}

// Writes a paragraph for each method: a head with its number, the description with its later lines
// indented to the width of the head, and the presets in the same column. The result becomes the
// specifics of the -P block.
std::string partition_methods() {
  std::string text;
  // The method number is also the index into partition_descriptions. That array would accept too
  // few texts and fill the rest with null pointers, from which no string can be made, so a new
  // method needs its text at its own position.
  for (unsigned method = NO_PARTITION; method < PARTITION_TYPES_MAX; method++) {
    const std::string head = formatted("<type> = %u   ", method);
    // The width is measured, not written down, so the columns survive a change to the head. With a
    // number of one digit it is 13: six characters for <type>, three for the equals sign and its
    // blanks, one digit and three blanks.
    const std::string indent(head.size(), ' ');
    std::string description = partition_descriptions[method];
    // Each search resumes just behind the break it found, at the start of the inserted blanks.
    // These contain no break themselves, so the loop moves on to the next one and ends after the
    // last.
    for (std::size_t end = description.find('\n'); end != std::string::npos; end = description.find('\n', end + 1))
      description.insert(end + 1, indent);
    // Puts an empty line between two methods, but none above the first.
    if (method != NO_PARTITION) text += "\n";
    // The presets come back either as an empty string or with their own closing line break, so
    // nothing has to be added behind them.
    text += head + description + "\n" + partition_defaults(method, indent);
  }
  return text;
}

// Only the default of <type> stands at the end, because the defaults of the other arguments differ
// from method to method and appear beside each description. The names in angle brackets are the
// argument names of the presets, and the variants list them in the order in which the parser
// expects them. As an example of the numbers, -P 5 1000 0.5 adds regions of 1000 samples until no
// more than 0.5 * 1000 = 500 samples lie outside, and these then join their nearest region.
Thelp_block partition() {
  return {.synopsis = "-P <type> [<option_1> ...]",
          .variants =
              "-P 1 [<size>]\n"
              "-P 2 [<number>]\n"
              "-P 3 [<radius>] [<subset_size>]\n"
              "-P 4 [<size>] [<reduce>] [<subset_size>]\n"
              "-P 5 [<size>] [<ignore_fraction>] [<subset_size>] [<covers>]\n"
              "-P 6 [<size>] [<reduce>] [<subset_size>] [<shrink_factor>]\n"
              "     [<max_width>] [<max_depth>]",
          .description = "Sets how each task is divided into cells, which are then trained one by one.\n",
          .specifics = partition_methods(),
          .ranges =
              "<type>:            integer from 0 to 6\n"
              "<size>:            integer of at least 1\n"
              "<number>:          integer of at least 1\n"
              "<radius>:          number above 0.0\n"
              "<subset_size>:     integer of at least 0\n"
              "<reduce>:          0 or 1\n"
              "<ignore_fraction>: number of at least 0.0\n"
              "<covers>:          integer of at least 1\n"
              "<shrink_factor>:   number above 1.0\n"
              "<max_width>:       integer of at least 0\n"
              "<max_depth>:       integer of at least 0\n",
          .defaults = formatted("<type> = %u\n", Tworking_set_control().partition_method)};
}

// This clipping value belongs to training, whereas the one of -L is applied to predictions in
// validation; the two are set independently. The ranges differ as well, since a positive value
// here has to reach the largest absolute label: with labels from -2 to 3, a value of 3 is in range
// and 2.5 is not. The threshold is printed with four decimals, so a default below 0.00005 would
// appear as 0.0000.
Thelp_block solver_limits() {
  const Tsvm_solver_control fresh;
  return {.synopsis = "-s <clipp> [<stop_eps>]",
          .description =
              "Sets the value at which the solver clips predictions in its loss, and the\n"
              "threshold of its stopping criterion: a smaller one gives a more exact solution.\n",
          .specifics =
              "<clipp> = -1.0   as tightly as the labels allow, if the solver clips at all\n"
              "<clipp> =  0.0   no clipping\n",
          .ranges =
              "<clipp>:    -1.0, 0.0, or number of at least the largest absolute label\n"
              "<stop_eps>: number above 0.0\n",
          .defaults = formatted("<clipp>    = %1.1f\n"
                                "<stop_eps> = %1.4f\n",
                                fresh.clipp_value, fresh.stop_eps)};
}

// The numbers are those of the solver types, which also index the table of native losses in the
// parser, so they cannot be reordered here alone. -S 2 10 picks the hinge solver and lets it
// search among ten neighbours, -S 2 0 turns that search off, and -S 2 leaves the choice to the
// solver. After the solvers 0 and 5 no number is taken as <NNs>.
Thelp_block solver() {
  return {.synopsis = "-S <solver> [<NNs>]",
          .description =
              "Sets the solver. The 2D-solvers change two coefficients at a time, and look for\n"
              "a good pair also among the <NNs> nearest neighbours of a sample.\n",
          .specifics =
              "<solver> = 0   kernel rule for classification\n"
              "<solver> = 1   LS-SVM with 2D-solver\n"
              "<solver> = 2   HINGE-SVM with 2D-solver\n"
              "<solver> = 3   QUANTILE-SVM with 2D-solver\n"
              "<solver> = 4   EXPECTILE-SVM with 2D-solver\n"
              "<solver> = 5   Your SVM solver implemented in template_svm.*\n",
          .ranges =
              "<solver>: integer from 0 to 5\n"
              "<NNs>:    integer from 0 to 100, for the solvers 1 to 4 only\n",
          .defaults = formatted("<solver> = %u\n"
                                "<NNs>    = depends on the solver\n",
                                Tsvm_solver_control().solver_type)};
}

// The same two numbers mean different things depending on <size>. With -w 0.1 0.9 they are one
// pair, negative 0.1 and positive 0.9. With -w 0.1 0.9 3 they bound the positive weights, which
// become 0.1, 0.5 and 0.9, paired with 0.9, 0.5 and 0.1. Geometric spacing changes the middle one
// to 0.3, the root of 0.1 * 0.9, and its partner to 0.7. This is why the defaults print min_weight
// under the name <neg_weight>.
Thelp_block weights() {
  const Tgrid_control fresh;
  return {.synopsis =
              "-w <neg_weight> <pos_weight>\n"
              "-w <min_weight> <max_weight> <size> [<geometric> <swap>]\n"
              "-w <weight_list> [<swap>]",
          .description =
              "Sets the weights that the solver is trained with: one pair, a sequence of pairs,\n"
              "or one pair for each positive weight of the list. For quantiles and expectiles\n"
              "the positive weight is the level. Solvers without weights ignore this option.\n",
          .specifics =
              "<size> = 1        the first two values are the negative and the positive weight\n"
              "<size> > 1        so many positive weights from <min_weight> to <max_weight>,\n"
              "                  each paired with the negative weight that makes the sum 1\n"
              "<geometric> = 1   the positive weights are spaced geometrically, not evenly\n"
              "<swap> = 1        positive and negative weights change places\n",
          .ranges =
              "<neg_weight>, <pos_weight>: numbers from 0.0 to 1.0\n"
              "<min_weight>, <max_weight>: numbers from 0.0 to 1.0\n"
              "<size>:                     integer of at least 1\n"
              "<geometric>, <swap>:        0 or 1\n"
              "<weight_list>:              numbers above 0.0 and below 1.0, as in [ 0.1 0.9 ]\n",
          .defaults = formatted("<neg_weight> = %1.1f\n"
                                "<pos_weight> = %1.1f\n"
                                "<size>       = %u\n"
                                "<geometric>  = %d\n"
                                "<swap>       = %d\n",
                                fresh.min_weight, fresh.max_weight, fresh.weight_steps, fresh.geometric_weights,
                                fresh.swap_weights)};
}

// The type fixes the number of tasks: data with four labels gives 4 * 3 / 2 = 6 tasks for type 1
// and 4 for type 2. Only type 3 takes further arguments, and both are required, so they have no
// default line. Each task is then divided into cells as set by -P.
Thelp_block working_sets() {
  return {.synopsis = "-W <type>",
          .description = "Sets how the working sets, one for each task, are taken from the data.\n",
          .specifics =
              "<type> = 0   one task on the entire data set\n"
              "<type> = 1   multiclass 'all versus all': one task per pair of labels\n"
              "<type> = 2   multiclass 'one versus all': one task per label\n"
              "<type> = 3   bootstrap, given as -W 3 <number> <size>: <number> tasks, each on\n"
              "             <size> samples that are drawn with replacement\n",
          .ranges =
              "<type>:   integer from 0 to 3\n"
              "<number>: integer of at least 1\n"
              "<size>:   integer of at least 1\n",
          .defaults = formatted("<type> = %u\n", Tworking_set_control().working_set_selection)};
}

}  // namespace

// Joins the help codes to the functions above, which are named here but not called. A block that
// is missing from this table cannot be found by its code, even if its function exists.
const Thelp_table& train_help = lasting(new Thelp_table{
    {HELP_ADAPTIVE_SEARCH, adaptive_search},
    {HELP_FOLDS, folds},
    {HELP_GAMMAS, gammas},
    {HELP_INITIALIZATION, initialization},
    {HELP_KERNEL, kernel},
    {HELP_LAMBDAS, lambdas},
    {HELP_TRAIN_LOSS, loss},
    {HELP_PARTITION, partition},
    {HELP_SOLVER_LIMITS, solver_limits},
    {HELP_SOLVER, solver},
    {HELP_WEIGHTS, weights},
    {HELP_WORKING_SETS, working_sets},
});

}  // namespace nimbar
