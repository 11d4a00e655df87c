/*
 * Feeds command lines written as plain strings to the three command line parsers, and compares the
 * control structures they fill, or the text they report when they refuse, with expected values. A
 * line passes through set_up, which hands its arguments to a parser, and then through parse;
 * train, select and test bundle the two steps for one parser each, and refusal and expect_refused
 * run such a bundle and look at its report. The flag read_filenames decides whether file names are
 * expected behind the options. Some results land in globals such as info_mode, so a test reads
 * them right after the parse that set them.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/threads/thread_manager_base.h"
#include "interfaces/configuration/config.h"
#include "interfaces/parsers/select_parser.h"
#include "interfaces/parsers/test_parser.h"
#include "interfaces/parsers/train_parser.h"
#include "support/arguments.h"
#include "support/decimal_comma.h"
#include "support/display_level.h"
#include "support/output.h"

namespace nimbar::test {
namespace {

// Passed as the last argument of train, select, test or refusal, where a bare true would not tell
// its meaning.
constexpr bool with_files = true;

// The arguments object lives only until this function returns, while parse runs later in the
// caller. The tests therefore rely on setup leaving the parser with everything that parse needs.
template <class Tparser>
Tparser set_up(const std::string& line) {
  Targuments arguments(line);
  Tparser parser;
  parser.setup(arguments.argc(), arguments.argv());
  return parser;
}

// The training parser writes into a control that its caller owns, unlike the other two, which keep
// their results as members. That is why this helper does not go through parsed.
Ttrain_control train(const std::string& line, bool read_filenames = false) {
  Ttrain_control control;
  set_up<Tcommand_line_parser_svm_train>(line).parse(control, read_filenames);
  return control;
}

// Hands back the whole parser, since its results are members of it: select takes out one of them,
// and test returns them all.
template <class Tparser>
Tparser parsed(const std::string& line, bool read_filenames) {
  auto parser = set_up<Tparser>(line);
  parser.parse(read_filenames);
  return parser;
}

Tselect_control select(const std::string& line, bool read_filenames = false) {
  return parsed<Tcommand_line_parser_svm_select>(line, read_filenames).select_control;
}

Tcommand_line_parser_svm_test test(const std::string& line, bool read_filenames = false) {
  return parsed<Tcommand_line_parser_svm_test>(line, read_filenames);
}

// Takes any callable with the signature of train, select or test and drops what it returns, as
// only the report counts. The trace adds the line to each failure inside the call.
template <class Tparse>
std::string refusal(Tparse parse, const std::string& line, bool read_filenames = false) {
  SCOPED_TRACE(line);
  return report_of([&] { parse(line, read_filenames); });
}

// Each line is refused with the help of the option that it begins with.
template <class Tparse>
void expect_refused(Tparse parse, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) {
    const std::string report = refusal(parse, line);
    // The text before the first blank, so "-N 0 0.1" gives "-N". For a line without a blank, find
    // returns npos and substr takes the whole line.
    const std::string option = line.substr(0, line.find(' '));
    // The help has to open with the synopsis of this very option, either at the head of the report
    // or directly behind the usage sentence. The blank after the name keeps a longer option with
    // the same beginning from matching. The names passed in consist of a dash and letters, so the
    // pattern needs no escaping.
    EXPECT_TRUE(std::regex_search(report, std::regex("(^|this option is:\n)\n" + option + " "))) << line << report;
  }
}

// The options of a help text, in its order.
std::string options_in(const std::string& help) {
  // The group captures the name of an option at the start of a line, and the back reference
  // swallows directly following lines that begin with the same name, so an option with several
  // synopses counts once. A match ends before its last newline, because the next match needs that
  // newline as its first character.
  const std::regex synopsis("\n(-[a-zA-Z]+) [^\n]*(\n\\1 [^\n]*)*");
  std::string options;
  for (std::sregex_iterator match(help.begin(), help.end(), synopsis), end; match != end; ++match)
    options += (*match)[1];
  return options;
}

// GoogleTest builds a new fixture for each test, so the level object exists from before the body
// until after it, even when the body changes info_mode by parsing -d. The aliases below only give
// the same fixture to further suite names.
class Parser : public testing::Test {
  Tdisplay_level level{0};
};
using TrainParser = Parser;
using SelectParser = Parser;
using TestParser = Parser;

// Whatever follows the stray token is not read: info_mode stays 2 because the final -d 3 is never
// reached. In the second line -S 0 leaves the 5 over, and in the third -s 1 leaves 1e-3 over.
TEST_F(Parser, StopsSilentlyAtTheFirstTokenThatIsNoOption) {
  for (const char* line : {"-d 2 foo -d 3", "-d 2 -S 0 5 -d 3", "-d 2 -s 1 1e-3 -d 3"}) {
    EXPECT_EQ(output_of([&] { train(line); }), "");
    EXPECT_EQ(info_mode, 2u) << line;
  }
}

TEST_F(Parser, ShowsTheOffendingTokensAndTheHelpOfTheirOption) {
  const std::string header =
      "\n\nThe command line parser of diz-irezod detected a problem with the following\noption:\n\n";
  const std::string usage = "\nThe correct usage of this option is:\n";
  // A line that holds nothing but the failing option is answered with the bare help, which serves
  // below as the tail of the longer reports. Once other options stand on the line, the header and
  // the failing tokens come first.
  const std::string block = refusal(select, "-N -1");
  EXPECT_EQ(info_mode, 1u);
  EXPECT_TRUE(block.starts_with("\n-N <class> <constraint>\n\nSelects"));
  EXPECT_TRUE(block.ends_with("1.0\n\nDefault values:\nOption is deactivated.\n\n\n"));
  // The tokens shown run from the failing option up to the next option. The -1 counts as an
  // argument here and does not end them.
  EXPECT_EQ(refusal(select, "-R 1 -N -1 2 -R 0"), header + "-N -1 2 \n" + usage + block);
  EXPECT_EQ(refusal(select, "-N -1 -R 0"), header + "-N -1 \n" + usage + block);

  const std::string unknown = " does not exist. Use option -h to see all available options.\n\n\n";
  // Where an option is expected, a negative number is taken for the name of one, unlike the -1
  // that follows -N above.
  EXPECT_EQ(refusal(select, "-R 1 -5"), header + "-5 \n\nThe option -5" + unknown);
  // Names must match as a whole: -dd, -d-h and -RR begin with valid options and are still unknown.
  // -T and -GPU exist for other parsers but not for selection.
  for (const std::string option : {"-T", "-GPU", "-dd", "-d-h", "-RR"})
    EXPECT_EQ(refusal(select, option + " 1"), header + "\n\nThe option " + option + unknown);
}

// Several of these values would become valid if they wrapped. With 32 bits, 4294967297 and
// -4294967295 both turn into 1 and 4294967298 into 2, and with 64 bits 18446744073709551617 turns
// into 1. The 400 nines exceed even the range of a double, which ends near 1.8e308, so the
// floating point argument of -s is covered too.
TEST_F(Parser, IntegersBeyondTheirTypeFailAndDoNotWrap) {
  EXPECT_EQ(train("-r 2147483647").fold_control.random_seed, INT_MAX);
  expect_refused(train, {"-r 2147483648", "-r 4294967297", "-r -4294967295", "-S 4294967298", "-d 18446744073709551617",
                         "-S -4294967295", "-r " + std::string(400, '9'), "-s " + std::string(400, '9')});
}

// A record of a run may name more threads than this machine has, but an option may not.
TEST_F(Parser, ThreadsAreBoundedByTheProcessorsOfThisMachine) {
  const std::string here = std::to_string(Tthread_manager_base::number_of_logical_processors());
  const std::string beyond = std::to_string(Tthread_manager_base::number_of_logical_processors() + 1);
  const Tparallel_control threads = train("-T " + here + " " + here).parallel_control;
  // The bound is inclusive for the count and for the offset: the number of processors itself
  // passes in both places, and one more is refused in either.
  EXPECT_EQ(std::to_string(threads.threads) + " " + std::to_string(threads.thread_id_offset), here + " " + here);
  expect_refused(train, {"-T " + beyond, "-T 1 " + beyond});
  expect_refused(test, {"-T " + beyond});
}

TEST_F(Parser, ShortHelpListsTheSynopsesAndDetailedHelpExplainsThem) {
  const auto check = [](auto parse, const std::string& options) {
    // A line without any option gets the same answer as -h, and the display level set before -h
    // leaves that text unchanged.
    const std::string short_help = refusal(parse, "");
    EXPECT_EQ(options_in(short_help), options);
    EXPECT_TRUE(contains(short_help, "\nOptions:\n-d <level>\n-"));
    EXPECT_EQ(refusal(parse, "-d 3 -h"), short_help);

    const std::string detailed_help = refusal(parse, "-h 1");
    EXPECT_EQ(options_in(detailed_help), options);
    EXPECT_TRUE(contains(detailed_help, "\n" + std::string(80, '-') + "\n\n-d <level>\n\nSets"));
    EXPECT_FALSE(contains(detailed_help, "Options:"));
  };
  // The lists are in alphabetical order without regard to case, and a new option has to be added
  // here at its place. The training list has no -a, although the training parser reads that option
  // and shows its help on a refusal.
  check(train, "-d-f-g-GPU-h-i-k-l-L-P-r-s-S-T-w-W");
  check(select, "-d-h-N-R-W");
  check(test, "-d-GPU-h-o-L-T-v");
}

TEST_F(Parser, ReadsAndWritesADecimalPointInEveryLocale) {
  // Conversions of the C library follow the locale: with a decimal comma they would stop reading
  // 1.5 at the point and would print 0,0010. The skip below covers systems on which no such locale
  // can be set.
  const Tdecimal_comma locale;
  if (!Tdecimal_comma::in_force()) GTEST_SKIP() << "The build has no locale with a decimal comma.";
  EXPECT_EQ(train("-s 1.5").solver_control.clipp_value, 1.5);
  EXPECT_TRUE(contains(refusal(train, "-s 1,5"), "<stop_eps> = 0.0010\n"));
}

// Each generated line gets one more option at its end. Since parsing stops silently at a token
// that is no option, the appended value arrives only if everything before it was consumed, which
// makes it the proof that the line was read in full.
TEST_F(Parser, ReadsTheLinesOfEveryScenarioAndChoiceToTheirEnd) {
  for (const char* scenario : SCENARIO_NAMES_ARR)
    for (int choice = 0; choice <= 6; choice++) {
      Tconfig config;
      config.set("SCENARIO", scenario);
      config.set("PARTITION_CHOICE", choice);
      // The choices 0 to 6 become the grid choices -2 to 4, so negative ones are covered as well.
      config.set("GRID_CHOICE", choice - 2);
      config.set("ADAPTIVITY_CONTROL", choice);
      const Ttrain_control control = train(config.config_line(STAGE_TRAIN) + " -r 77");
      EXPECT_EQ(control.fold_control.random_seed, 77);
      EXPECT_EQ(control.working_set_control.partition_method, static_cast<unsigned>(choice));
      EXPECT_EQ(select(config.config_line(STAGE_SELECT) + " -W 77").weight_number, 77u);
      // A thread count of -1 is accepted and stored as it is, while -2 is refused.
      EXPECT_EQ(test(config.config_line(STAGE_TEST) + " -T -1").test_control.parallel_control.threads, -1);
    }
}

// Each line breaks one rule: an argument is missing, lies outside its range, has the wrong form,
// as in "-d 1.0", or belongs to a list that is empty, never closed or holds a 0. Unlike a stray
// token behind a complete option, these must be reported. The lines with 100000 threads or that
// offset presume a machine with fewer processors.
TEST_F(TrainParser, RefusesArgumentsThatAreMissingOrOutOfRange) {
  expect_refused(
      train,
      {"-a 2",           "-a 1 0",         "-d 8",        "-d 1.0",       "-f 0 5",        "-f 3 5 0",
       "-f 5 10 0.5",    "-f 5 10 0.5 1",  "-g [ ]",      "-g [ 1 2",     "-g [ 1 0 ]",    "-g 5 0 1",
       "-g 5 1e-3 1",    "-GPU 2",         "-h 2",        "-i 2 2",       "-i 0 7",        "-k 3",
       "-k 0 1 1 1",     "-k 0 1 2 0 1 1", "-l [ 1 ] 2",  "-l 0 1 1",     "-L 1",          "-L 0 -1 0.3",
       "-L 0 -2",        "-P 7",           "-P 3 0",      "-P 6 9 0 0 1", "-r -2",         "-s -0.5",
       "-s 1 0",         "-S 6",           "-S 2 101",    "-T -2",        "-T 100000",     "-w [ 0.5 1 ]",
       "-w 0.5 1.5",     "-w 0 0",         "-w 0 0 1",    "-L 3 -1 0 0",  "-W 3 5",        "-k 0 2 2147483647 1 1 1",
       "-k 0 2 0 1 1 1", "-L 4 -1 -1 1",   "-T 1 100000", "-GPU 1 -1",    "-P 5 9 0.5 0 0"});
}

TEST_F(TrainParser, ReadsGridsByEndPointsOrLists) {
  // The end point form gives the number of steps, the smallest and the largest value and then the
  // flags, whereas -w begins with the two end points and gives the steps third. A number may lack
  // its leading zero, as .5 does.
  const Tgrid_control ends = train("-g 4 .5 2 0 -l 3 0.01 1 0 -w 0.1 0.6 5 1 0").grid_control;
  EXPECT_EQ(std::tie(ends.gamma_steps, ends.min_gamma_unscaled, ends.max_gamma_unscaled, ends.scale_gamma),
            std::tuple(4u, 0.5, 2.0, false));
  EXPECT_EQ(std::tie(ends.lambda_steps, ends.min_lambda_unscaled, ends.max_lambda, ends.scale_lambda),
            std::tuple(3u, 0.01, 1.0, false));
  EXPECT_EQ(std::tie(ends.min_weight, ends.max_weight, ends.weight_steps, ends.geometric_weights, ends.swap_weights),
            std::tuple(0.1, 0.6, 5u, true, false));

  // Lists of gammas keep the order in which they are typed, but weights are sorted: 0.3 0.1
  // becomes 0.1 0.3. The number behind a closing bracket is a flag, here for interpret_as_C and
  // swap_weights.
  const Tgrid_control lists = train("-g [ 2 1 3 ] -l [ 7 ] 1 -w [ 0.3 0.1 ] 1").grid_control;
  EXPECT_EQ(lists.gamma_list, (std::vector{2.0, 1.0, 3.0}));
  EXPECT_EQ(lists.lambda_list, std::vector{7.0});
  EXPECT_EQ(lists.weight_list, (std::vector{0.1, 0.3}));
  // The counts come from the lengths of the lists. They are return values, to which std::tie
  // cannot bind, hence std::tuple.
  EXPECT_EQ(std::tuple(lists.gammas(), lists.lambdas(), lists.weights()), std::tuple(3u, 1u, 2u));
  EXPECT_TRUE(lists.interpret_as_C && lists.swap_weights);
  EXPECT_EQ(weight_display_mode, DISPLAY_WEIGHTS_AND_CLASS_ERRORS);
}

// The list wins even though the end points come later: the counts are 3, 2 and 2 as in the lists,
// not 2, 3 and 5 as in the later options.
TEST_F(TrainParser, EndPointsAfterAListLeaveTheListAndItsLength) {
  const Tgrid_control kept =
      train("-g [ 0.5 1 2 ] -g 2 0.2 5 -l [ 0.1 0.01 ] -l 3 0.1 1 -w [ 0.4 0.2 ] -w 0 0 5").grid_control;
  EXPECT_EQ(kept.gamma_list, (std::vector{0.5, 1.0, 2.0}));
  EXPECT_EQ(kept.lambda_list, (std::vector{0.1, 0.01}));
  EXPECT_EQ(kept.weight_list, (std::vector{0.2, 0.4}));
  EXPECT_EQ(std::tuple(kept.gammas(), kept.lambdas(), kept.weights()), std::tuple(3u, 2u, 2u));
  // The values, too, must come from the list and not be interpolated between the later end points
  // 0.2 and 5.
  for (unsigned k = 0; k < 3; k++) EXPECT_EQ(kept.compute_gamma(k), kept.gamma_list[k]);
}

TEST_F(TrainParser, ReadsSearchFoldsAndSolver) {
  const Ttrain_control control = train("-a 1 5 6 -f 5 10 0.5 0.25 -i 1 4 -s 2 0.1 -S 3 0 -T 1 1 -GPU 1 2");
  EXPECT_EQ(std::tie(control.full_search, control.max_number_of_increases, control.max_number_of_worse_gammas),
            std::tuple(false, 5u, 6));
  const Tfold_control& folds = control.fold_control;
  EXPECT_EQ(std::tie(folds.kind, folds.number_of_folds, folds.train_fraction, folds.neg_fraction),
            std::tuple(5u, 10u, 0.5, 0.25));
  const Tsvm_solver_control& solver = control.solver_control;
  EXPECT_EQ(std::tie(solver.cold_start, solver.warm_start, solver.clipp_value, solver.stop_eps, solver.wss_method,
                     solver.training_kernel_control.NNs),
            std::tuple(1, 4, 2.0, 0.1, WSS_PLAIN, 0));
  // The binding names each member of the structure in order of declaration, so adding or removing
  // a member there stops this from compiling, and a reordering changes what is compared.
  const auto& [threads, thread_id_offset, GPUs, GPU_offset] = control.parallel_control;
  EXPECT_EQ(std::tie(threads, thread_id_offset, GPUs, GPU_offset), std::tuple(1, 1u, 1, 2u));
}

TEST_F(TrainParser, PartitionArgumentsOverrideThePresetsInOrder) {
  // The seed of -r reaches the working sets as well as the folds, although it stands behind -P and
  // -W on this line.
  const Tworking_set_control tree = train("-P 6 3000 0 20000 1.5 10 3 -W 3 7 90 -r 4").working_set_control;
  EXPECT_EQ(std::tie(tree.size_of_cells, tree.reduce_cells, tree.subset_size, tree.shrink_factor, tree.max_width,
                     tree.max_tree_depth),
            std::tuple(3000u, false, 20000u, 1.5, 10u, 3u));
  EXPECT_EQ(std::tie(tree.number_of_tasks, tree.bootstrap_size, tree.random_seed), std::tuple(7u, 90u, 4));

  // A second -P starts again from the presets of its own type. The subset size is the 50000 of
  // type 5, not the 20 that the first option had set for type 4.
  const Tworking_set_control overlap = train("-P 4 10 1 20 -P 5 300 0.25").working_set_control;
  EXPECT_EQ(std::tie(overlap.size_of_cells, overlap.ignore_fraction, overlap.subset_size),
            std::tuple(300u, 0.25, 50000u));
}

TEST_F(TrainParser, PartitionHelpGivesThePresetsAsDefaultsOnLinesThatFit) {
  // Type 9 does not exist, so the refusal yields the help of -P to search in.
  const std::string block = refusal(train, "-P 9");
  EXPECT_TRUE(contains(block, "<type> = 0   No partition: each task is one cell.\n\n<type> = 1   "));
  EXPECT_TRUE(contains(block, "<type> = 2   <number> random chunks.\n             Default: <number> = 10\n\n"));
  EXPECT_TRUE(contains(block,
                       "             Defaults: <size> = 2000, <ignore_fraction> = 0.5,\n"
                       "             <subset_size> = 50000, <covers> = 1\n\n"));
  EXPECT_TRUE(contains(block,
                       "             Defaults: <size> = 2000, <reduce> = 1, <subset_size> = 50000,\n"
                       "             <shrink_factor> = 2.0, <max_width> = 20, <max_depth> = 4\n\n"));

  const std::string help = refusal(train, "-h 1");
  // The difference is the length of a line without its newline, so 80 characters are still
  // allowed, as the rule of 80 dashes in the detailed help needs. end gets its value in the loop
  // condition, before its first use.
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
}

TEST_F(TrainParser, SolverLossAndTasksDecideAboutWeightsAndClassification) {
  const struct {
    std::string line;
    unsigned loss, weights;
    bool classification;
  } cases[] = {
      {"-S 0", CLASSIFICATION_LOSS, 1, true},          {"-S 1", LEAST_SQUARES_LOSS, 1, false},
      {"-S 1 -W 1", LEAST_SQUARES_LOSS, 1, true},      {"-S 1 -L 5", HINGE_LOSS, 1, true},
      {"-S 2", CLASSIFICATION_LOSS, 2, true},          {"-S 3", PINBALL_LOSS, 2, false},
      {"-S 4", WEIGHTED_LEAST_SQUARES_LOSS, 2, false}, {"-S 5", TEMPLATE_LOSS, 1, true},
      {"-L 0 0.5", CLASSIFICATION_LOSS, 2, true},
  };
  // The weights stand before the case's own options, so whether they are kept can be settled only
  // after the whole line is read. When they are dropped, the list is emptied and the count is 1.
  // The loss alone does not decide: -S 0 and "-L 0 0.5" share the classification loss but end with
  // 1 and 2 weights.
  for (const auto& [line, loss, weights, classification] : cases) {
    SCOPED_TRACE(line);
    const Ttrain_control control = train("-w [ 0.2 0.8 ] " + line);
    EXPECT_EQ(control.solver_control.loss_control.type, loss);
    EXPECT_FALSE(control.solver_control.loss_weights_are_set);
    EXPECT_EQ(control.grid_control.weights(), weights);
    EXPECT_EQ(control.grid_control.weight_list.empty(), weights == 1);
    EXPECT_EQ(control.working_set_control.classification, classification);
  }

  // Behind the loss type come the clipp value and the two weights. Giving the weights here is what
  // sets loss_weights_are_set, which stays false in all the cases above.
  const Tsvm_solver_control solver = train("-L 0 2 0.3 0.7").solver_control;
  const Tloss_control& loss = solver.loss_control;
  EXPECT_EQ(std::tie(loss.clipp_value, loss.neg_weight, loss.pos_weight, solver.loss_weights_are_set),
            std::tuple(2.0, 0.3, 0.7, true));
}

TEST_F(TrainParser, CachesOnlyTrainingMatricesAndOnlyInOneThread) {
  // Kernel type 3 takes the next word as its file name, even one that looks like an option such as
  // -d. Then come the training models with their cache sizes, 2 100 and 2 50, and the validation
  // models 0 and 3, which have no size.
  const Tsvm_solver_control solver = train("-k 3 -d 2 100 2 50 0 3 -T 1").solver_control;
  const Tkernel_control& training = solver.training_kernel_control;
  EXPECT_EQ(std::tie(training.kernel_type, training.pre_kernel_cache_size, training.kernel_cache_size),
            std::tuple(3u, 100u, 50u));
  const Tkernel_control& validation = solver.validation_kernel_control;
  EXPECT_EQ(std::tie(validation.kernel_type, validation.hierarchical_kernel_info_read_filename,
                     validation.memory_model_pre_kernel, validation.memory_model_kernel),
            std::tuple(3u, "-d", LINE_BY_LINE, EMPTY));

  // The same kind of cache as above, but without -T 1 on the line, is refused.
  EXPECT_TRUE(contains(refusal(train, "-k 0 2 100 1 1 1"), "only works with one thread"));
  EXPECT_TRUE(contains(refusal(train, "-k 0 1 1 1 2 -T 1"), "does not work for the validation matrix"));
}

// The records of a run name the file of a hierarchical kernel.
TEST_F(TrainParser, RefusesANameOfAHierarchyFileThatTheRecordsCouldNotCarry) {
  const std::pair<const char*, const char*> cases[] = {
      {"nodes\n.info",
       "The name 'nodes\\n.info' of the hierarchical kernel file cannot be stored unchanged in a file, since it holds "
       "a "
       "line end."},
      {"nodes.info\r", "The name 'nodes.info\\r' of the hierarchical kernel file cannot"},
      {"nodes\".info", "since it holds a double quotation mark."},
      {"", "A hierarchical kernel needs the name of its information file."}};
  for (const auto& [name, message] : cases)
    for (const char* type : {"2", "3"}) {
      // The words go to the parser directly, since a line split into words could not carry an
      // empty name. The second setup replaces the empty line of the first, and the array has to
      // outlive parse.
      const char* words[] = {"program", "-k", type, name};
      auto parser = set_up<Tcommand_line_parser_svm_train>("");
      parser.setup(4, words);
      Ttrain_control control;
      EXPECT_TRUE(contains(report_of([&] { parser.parse(control, false); }), message));
    }
  EXPECT_EQ(train("-k 2 nodes.info").solver_control.training_kernel_control.hierarchical_kernel_info_read_filename,
            "nodes.info");
}

TEST_F(TrainParser, ReadsFileNamesAndChecksTheirTypes) {
  // The order is data, training log, summary log and solution. The auxiliary name is the log's
  // with its ending replaced, so b.log gives b.aux. A fifth name is left unread without complaint.
  const Ttrain_control control = train("-S 1 a.csv.gz b.log c.log d ignored", with_files);
  EXPECT_EQ(std::tie(control.log_train_filename, control.aux_filename, control.summary_log_filename,
                     control.sol_train_filename),
            std::tuple("b.log", "b.aux", "c.log", "d"));

  EXPECT_EQ(refusal(train, "-S 1", with_files),
            "\n\nThe command line parser of zoz-odidi detected the following problem:\n"
            "\nMissing filename for training data set.\n\n\n");
  EXPECT_TRUE(contains(refusal(train, "a.nla b.log", with_files), "Labeled data file 'a.nla'"));
  // The third place belongs to a log, so d.sol is refused there, while the solution in the fourth
  // place may even lack an ending.
  EXPECT_TRUE(contains(refusal(train, "a.csv b.log d.sol", with_files), "Log file 'd.sol'"));
}

TEST_F(SelectParser, ReadsOptionsAndFileNames) {
  // Here the third name is the log of the selection and the solution comes before the summary, so
  // the places differ from those of training.
  const Tselect_control control = select("-N 1 0.05 -R 0 a.lsv b.log c.log d.fsol e.log", with_files);
  EXPECT_EQ(std::tie(control.npl, control.npl_class, control.npl_constraint, control.select_method),
            std::tuple(true, 1, 0.05, SELECT_ON_ENTIRE_TRAIN_SET));
  EXPECT_EQ(std::tie(control.log_train_filename, control.aux_filename, control.log_select_filename,
                     control.sol_filename, control.summary_log_filename),
            std::tuple("b.log", "b.aux", "c.log", "d.fsol", "e.log"));

  expect_refused(select, {"-N 0 0.1", "-N 1 1.5", "-R 2", "-W -1"});
  EXPECT_TRUE(contains(refusal(select, "a.csv b.log c.log", with_files), "Missing filename for solution file."));
}

TEST_F(TestParser, TheVoteDecidesAboutTheNplClassAndTheRocStyle) {
  // The scenario overrides -o in both directions: NPL turns the ROC style on despite "-o 0", and
  // regression turns it off despite "-o 1". Without a class of its own, the NPL vote gets class 1.
  const std::pair<const char*, std::tuple<bool, unsigned, int, bool>> cases[] = {
      {"-v 1 2 -1", {true, VOTE_NPL, -1, true}},
      {"-v 1 2 -o 0", {true, VOTE_NPL, 1, true}},
      {"-o 1", {true, VOTE_CLASSIFICATION, -1, true}},
      {"-o 1 -v 0 1", {false, VOTE_REGRESSION, -1, false}},
  };
  for (const auto& [line, expected] : cases) {
    // The parser needs a name, because vote refers to a member of it and would dangle if test
    // returned into a temporary.
    const auto parser = test(line);
    const Tvote_control& vote = parser.test_control.vote_control;
    EXPECT_EQ(std::tie(vote.weighted, vote.scenario, vote.npl_class, parser.display_roc_style), expected) << line;
  }
  expect_refused(test, {"-v 1", "-v 1 3", "-v 1 2 0", "-o 2", "-L 7", "-L 0 0.5", "-L 4 0 0"});
}

TEST_F(TestParser, WeightsOfTheLossReplaceThoseFromTraining) {
  // -GPU is accepted for testing, yet the number of GPUs comes out as 0, where training keeps it.
  const Ttest_control control = test("-L 4 0.3 0.7 -GPU 1").test_control;
  const Tloss_control& loss = control.loss_control;
  EXPECT_EQ(std::tie(loss.type, loss.neg_weight, loss.pos_weight), std::tuple(PINBALL_LOSS, 0.3, 0.7));
  EXPECT_FALSE(control.vote_control.use_weights_from_training);
  EXPECT_EQ(control.parallel_control.GPUs, 0);
  // Weights given with loss 2 do not count as a replacement, so those from training stay in use.
  EXPECT_TRUE(test("-L 2 0.3 0.7").test_control.vote_control.use_weights_from_training);
}

TEST_F(TestParser, TheResultFileIsOptional) {
  // With four names the last is the log. A result file can only come fifth, followed by the
  // summary log.
  EXPECT_FALSE(test("a.csv b.sol c.nla d.log", with_files).result_file_given);
  const auto parser = test("a.csv b.sol c.nla d.log e f.log", with_files);
  EXPECT_EQ(std::tie(parser.train_filename, parser.test_control.sol_filename, parser.test_filename,
                     parser.result_filename, parser.test_control.summary_log_filename),
            std::tuple("a.csv", "b.sol", "c.nla", "e", "f.log"));
}

}  // namespace
}  // namespace nimbar::test
