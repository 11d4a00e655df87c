/*
 * Reads the command line of a training run into a control owned by the caller. Each option has a
 * reader that takes its arguments in a fixed order, decides by looking at the next token whether
 * an optional one is present, and checks the result under the help code of that option. The
 * readers leave alone whatever was not given, so earlier values stay. Settings that depend on
 * several options, such as loss, weights and kernel caching, are settled in make_consistent after
 * everything has been read, which is why options may come in any order.
 */
#include "interfaces/parsers/train_parser.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

#include "foundation/console.h"
#include "foundation/io/file_types.h"
#include "foundation/io/run_files.h"

namespace nimbar {

namespace {

// By solver type.
constexpr unsigned native_losses[] = {CLASSIFICATION_LOSS, LEAST_SQUARES_LOSS,          CLASSIFICATION_LOSS,
                                      PINBALL_LOSS,        WEIGHTED_LEAST_SQUARES_LOSS, TEMPLATE_LOSS};
// The array takes its length from its entries, so a solver type added without a native loss stops
// the build. The order is not checked: entry i has to belong to solver i.
static_assert(std::size(native_losses) == SOLVER_TYPES_MAX);

// Decides whether the weights of -w survive: for other solvers make_consistent replaces them by a
// single neutral pair.
bool trains_with_weights(unsigned solver) {
  return solver == SVM_HINGE_2D || solver == SVM_QUANTILE || solver == SVM_EXPECTILE_2D;
}

bool is_2D_solver(unsigned solver) { return solver == SVM_LS_2D || trains_with_weights(solver); }

// Leaves a single pair of weights (1, 1). The list has to be cleared too, because it would
// otherwise outrank the end points and keep several weights in the grid.
void reset_weights(Tgrid_control& grid) {
  grid.min_weight = grid.max_weight = 1.0;
  grid.weight_steps = 1;
  grid.weight_list.clear();
}

bool is_regression_loss(unsigned loss) {
  return loss == LEAST_SQUARES_LOSS || loss == WEIGHTED_LEAST_SQUARES_LOSS || loss == PINBALL_LOSS;
}

}  // namespace

void Tcommand_line_parser_svm_train::parse(Ttrain_control& control, bool read_filenames) {
  Tsvm_solver_control& solver = control.solver_control;
  // The readers hold references to the control, so they write straight into the object of the
  // caller while the options are parsed.
  const Toption_readers own_options = {
      {"-a", [&] { read_adaptive_search(control); }},
      {"-f", [&] { read_folds(control.fold_control); }},
      {"-g", [&] { read_gammas(control.grid_control); }},
      {"-i", [&] { read_initialization(solver); }},
      {"-k", [&] { read_kernel(solver.training_kernel_control, solver.validation_kernel_control); }},
      {"-l", [&] { read_lambdas(control.grid_control); }},
      {"-L", [&] { read_validation_loss(); }},
      {"-P", [&] { read_partition(control.working_set_control); }},
      {"-s", [&] { read_solver_limits(solver); }},
      {"-S", [&] { read_solver(solver); }},
      {"-w", [&] { read_weights(control.grid_control); }},
      {"-W", [&] { read_working_sets(control.working_set_control); }},
  };
  // -L is not among the shared options named here, unlike in the test parser, because training has
  // its own reader for it.
  parse_options("-d-h-GPU-r-T", own_options);
  if (read_filenames) read_positional_names(control);
  control.parallel_control = parallel_control;
  make_consistent(control);
}

void Tcommand_line_parser_svm_train::read_adaptive_search(Ttrain_control& control) {
  // The option asks for the adaptive search, the field for the full one: -a 1 stores false.
  control.full_search = !get_next_bool(HELP_ADAPTIVE_SEARCH);
  if (next_parameter_is_number()) control.max_number_of_increases = get_next_count(HELP_ADAPTIVE_SEARCH);
  if (next_parameter_is_number()) control.max_number_of_worse_gammas = get_next_count(HELP_ADAPTIVE_SEARCH);
}

void Tcommand_line_parser_svm_train::read_folds(Tfold_control& folds) {
  folds.kind = get_next_enum(HELP_FOLDS, BLOCKS, RANDOM_SUBSET);
  folds.number_of_folds = get_next_count(HELP_FOLDS);
  // Kind 5 reads the fraction without looking ahead, since it is required there; for other kinds a
  // missing number leaves the fraction unchanged.
  if (folds.kind == RANDOM_SUBSET || next_parameter_is_number())
    folds.train_fraction = get_next_number_above(HELP_FOLDS, 0.0, 1.0);
  if (folds.kind == RANDOM_SUBSET) folds.neg_fraction = get_next_number_above(HELP_FOLDS, 0.0, 1.0);
  require(folds.is_sound(), HELP_FOLDS);
}

// As with "-l" and "-w", the end points leave a list given earlier in force, and with it the number of points.
void Tcommand_line_parser_svm_train::read_gammas(Tgrid_control& grid) {
  if (next_parameter_equals('[')) {
    grid.gamma_list = get_next_positive_list(HELP_GAMMAS, no_limit);
  } else {
    grid.gamma_steps = get_next_count(HELP_GAMMAS);
    grid.min_gamma_unscaled = get_next_number_above(HELP_GAMMAS, 0.0);
    grid.max_gamma_unscaled = get_next_number_above(HELP_GAMMAS, 0.0);
    if (next_parameter_is_number()) grid.scale_gamma = get_next_bool(HELP_GAMMAS);
  }
  // Checked for both forms, after all fields are set, because the end points can only be judged
  // together.
  require(grid.has_sound_gammas(), HELP_GAMMAS);
}

void Tcommand_line_parser_svm_train::read_lambdas(Tgrid_control& grid) {
  if (next_parameter_equals('[')) {
    grid.lambda_list = get_next_positive_list(HELP_LAMBDAS, no_limit);
    // This flag is looked for only behind a list, the scaling flag only behind end points.
    if (next_parameter_is_number()) grid.interpret_as_C = get_next_bool(HELP_LAMBDAS);
  } else {
    grid.lambda_steps = get_next_count(HELP_LAMBDAS);
    grid.min_lambda_unscaled = get_next_number_above(HELP_LAMBDAS, 0.0);
    grid.max_lambda = get_next_number_above(HELP_LAMBDAS, 0.0);
    if (next_parameter_is_number()) grid.scale_lambda = get_next_bool(HELP_LAMBDAS);
  }
  require(grid.has_sound_lambdas(), HELP_LAMBDAS);
}

std::vector<double> Tcommand_line_parser_svm_train::get_next_positive_list(unsigned code, double max) {
  std::vector<double> values = get_next_list(code, 0.0, max);
  // The range passed to get_next_list starts at 0.0, and this line excludes the zero itself. It
  // relies on a list of at least one value, since the minimum of an empty one must not be
  // dereferenced.
  require(*std::min_element(values.begin(), values.end()) > 0.0, code);
  return values;
}

void Tcommand_line_parser_svm_train::read_weights(Tgrid_control& grid) {
  if (next_parameter_equals('['))
    read_weight_list(grid);
  else
    read_weight_range(grid);
  require(grid.has_sound_weights(), HELP_WEIGHTS);
  if (grid.weights() > 1) weight_display_mode = DISPLAY_WEIGHTS_AND_CLASS_ERRORS;
}

void Tcommand_line_parser_svm_train::read_weight_list(Tgrid_control& grid) {
  grid.weight_list = get_next_positive_list(HELP_WEIGHTS, 1.0);
  std::sort(grid.weight_list.begin(), grid.weight_list.end());
  // After sorting, the largest weight is at the back, so one comparison covers the list: [ 0.5 1 ]
  // fails although 1.0 is the limit passed above.
  require(grid.weight_list.back() < 1.0, HELP_WEIGHTS);
  if (next_parameter_is_number()) grid.swap_weights = get_next_bool(HELP_WEIGHTS);
}

void Tcommand_line_parser_svm_train::read_weight_range(Tgrid_control& grid) {
  grid.min_weight = get_next_number(HELP_WEIGHTS, 0.0, 1.0);
  grid.max_weight = get_next_number(HELP_WEIGHTS, 0.0, 1.0);
  // The three optional values are told apart by position only. To swap the weights, size and
  // spacing must be given first, as in -w 0.1 0.9 3 0 1.
  if (next_parameter_is_number()) grid.weight_steps = get_next_count(HELP_WEIGHTS);
  if (next_parameter_is_number()) grid.geometric_weights = get_next_bool(HELP_WEIGHTS);
  if (next_parameter_is_number()) grid.swap_weights = get_next_bool(HELP_WEIGHTS);
}

void Tcommand_line_parser_svm_train::read_initialization(Tsvm_solver_control& solver) {
  solver.cold_start = get_next_admitted<int>(HELP_INITIALIZATION, is_cold_start_method);
  solver.warm_start = get_next_admitted<int>(HELP_INITIALIZATION, is_warm_start_method);
}

void Tcommand_line_parser_svm_train::read_kernel(Tkernel_control& training, Tkernel_control& validation) {
  training.kernel_type = get_next_admitted<unsigned>(HELP_KERNEL, Tkernel_control::is_kernel_type);
  validation.kernel_type = training.kernel_type;
  // Relies on the order of the kernel types: the hierarchical ones come last, and they alone need
  // the file.
  if (training.kernel_type >= HIERARCHICAL_GAUSS) {
    training.hierarchical_kernel_info_read_filename = get_next_string(HELP_KERNEL);
    // Both matrices must describe the same kernel, so validation shares the type and the hierarchy
    // file; only the memory models are set separately.
    validation.hierarchical_kernel_info_read_filename = training.hierarchical_kernel_info_read_filename;
    training.check_hierarchy_filename();
  }
  // Without a number all four memory models stay as they are. Once the first is given, the other
  // three are read unconditionally.
  if (!next_parameter_is_number()) return;
  read_memory_model(training.memory_model_pre_kernel, training.pre_kernel_cache_size);
  read_memory_model(training.memory_model_kernel, training.kernel_cache_size);
  validation.memory_model_pre_kernel = get_next_memory_model();
  validation.memory_model_kernel = get_next_memory_model();
}

void Tcommand_line_parser_svm_train::read_memory_model(unsigned& model, unsigned& cache_size) {
  model = get_next_memory_model();
  if (model == CACHE) cache_size = get_next_number(HELP_KERNEL, 0, INT_MAX);
  // Runs for uncached models as well, and then tests the size that the control already held.
  require(Tkernel_control::is_cache_size(cache_size), HELP_KERNEL);
}

void Tcommand_line_parser_svm_train::read_validation_loss() {
  loss_control.type = get_next_enum(HELP_TRAIN_LOSS, CLASSIFICATION_LOSS, TEMPLATE_LOSS);
  if (next_parameter_is_number()) loss_control.clipp_value = get_next_real(HELP_TRAIN_LOSS);
  require(is_validation_clipping(loss_control.clipp_value), HELP_TRAIN_LOSS);
  read_loss_weights(HELP_TRAIN_LOSS);
  // Tells hand_loss_to that the user chose the loss, so that the native one of the solver does not
  // replace it.
  loss_set = true;
}

void Tcommand_line_parser_svm_train::read_solver(Tsvm_solver_control& solver) {
  solver.solver_type = get_next_admitted<unsigned>(HELP_SOLVER, is_solver_type);
  // For a solver without neighbours a following number is left unread here, and without a number
  // the previous choice of neighbours stays.
  if (!is_2D_solver(solver.solver_type) || !next_parameter_is_number()) return;
  solver.training_kernel_control.NNs = get_next_admitted<int>(HELP_SOLVER, Tkernel_control::is_NN_count);
  solver.wss_method = solver.training_kernel_control.NNs == 0 ? WSS_PLAIN : WSS_WITH_NNS;
}

void Tcommand_line_parser_svm_train::read_solver_limits(Tsvm_solver_control& solver) {
  solver.clipp_value = get_next_real(HELP_SOLVER_LIMITS);
  require(is_solver_clipping(solver.clipp_value), HELP_SOLVER_LIMITS);
  if (next_parameter_is_number()) solver.stop_eps = get_next_real(HELP_SOLVER_LIMITS);
  require(is_stop_bound(solver.stop_eps), HELP_SOLVER_LIMITS);
}

// The optional arguments come in the order of the presets of the method.
void Tcommand_line_parser_svm_train::read_partition(Tworking_set_control& cells) {
  // The keys must match the argument names in the presets letter by letter, because at() throws
  // for a name it does not find. A new named preset therefore needs a reader here.
  const std::map<std::string_view, std::function<void()>> readers = {
      {"size", [&] { cells.size_of_cells = get_next_count(HELP_PARTITION); }},
      {"number", [&] { cells.number_of_cells = get_next_count(HELP_PARTITION); }},
      {"radius", [&] { cells.radius = get_next_number_above(HELP_PARTITION, 0.0); }},
      {"subset_size", [&] { cells.subset_size = get_next_count(HELP_PARTITION, 0); }},
      {"reduce", [&] { cells.reduce_cells = get_next_bool(HELP_PARTITION); }},
      {"ignore_fraction", [&] { cells.ignore_fraction = get_next_number(HELP_PARTITION, 0.0, no_limit); }},
      {"covers", [&] { cells.number_of_covers = get_next_count(HELP_PARTITION); }},
      {"shrink_factor", [&] { cells.shrink_factor = get_next_number_above(HELP_PARTITION, 1.0); }},
      {"max_width", [&] { cells.max_width = get_next_count(HELP_PARTITION, 0); }},
      {"max_depth", [&] { cells.max_tree_depth = get_next_count(HELP_PARTITION, 0); }},
  };

  // Loads the presets of the method first, so that the arguments read below replace them. In the
  // opposite order the presets would wipe out what the user gave.
  cells.set_partition_method_with_defaults(get_next_enum(HELP_PARTITION, NO_PARTITION, VORONOI_TREE_BY_SIZE));
  // After -P 5 2000 0.5 the loop sets the size to 2000 and the ignored fraction to 0.5. The next
  // token is then no number, so the remaining arguments keep their presets.
  for (const Tpartition_preset& preset : partition_presets(cells.partition_method))
    if (preset.argument != nullptr && next_parameter_is_number()) readers.at(preset.argument)();
  require(cells.is_sound(), HELP_PARTITION);
}

void Tcommand_line_parser_svm_train::read_working_sets(Tworking_set_control& tasks) {
  tasks.working_set_selection = get_next_enum(HELP_WORKING_SETS, FULL_SET, BOOT_STRAP);
  if (tasks.working_set_selection == BOOT_STRAP) {
    tasks.number_of_tasks = get_next_count(HELP_WORKING_SETS);
    tasks.bootstrap_size = get_next_count(HELP_WORKING_SETS);
  }
  require(tasks.is_sound(), HELP_WORKING_SETS);
}

void Tcommand_line_parser_svm_train::read_positional_names(Ttrain_control& control) {
  train_filename = get_next_labeled_data_filename(HELP_MISSING_TRAIN_FILE);
  control.log_train_filename = get_next_log_filename(HELP_MISSING_LOG_FILE);
  // The name is derived from that of the log file and therefore has to be set after it.
  control.aux_filename = convert_log_to_aux_filename(control.log_train_filename);
  if (token_is_left()) control.summary_log_filename = get_next_log_filename(HELP_MISSING_LOG_FILE);
  if (token_is_left()) control.sol_train_filename = get_next_filename(HELP_MISSING_SOLUTION_FILE);
  // Before anything is read. The run judges the names of its settings again, for hosts that give them without a parser.
  Trun_files files = control.files();
  // The training file is a member of the parser and not part of the control, so it is missing from
  // the list the control returns.
  files.inputs.push_back(train_filename);
  check_run_files(files);
}

void Tcommand_line_parser_svm_train::make_consistent(Ttrain_control& control) {
  Tsvm_solver_control& solver = control.solver_control;
  Tworking_set_control& tasks = control.working_set_control;

  Tcommand_line_parser::make_consistent();
  control.fold_control.random_seed = random_seed;
  tasks.random_seed = random_seed;
  // Has to come before the line on classification, which reads the loss that is settled here.
  hand_loss_to(solver);
  if (!trains_with_weights(solver.solver_type)) reset_weights(control.grid_control);
  // With several classes the tasks are classification whatever the loss. Otherwise the loss
  // decides: -S 1 alone brings the least squares loss and so regression, while -S 1 -L 0 gives
  // classification.
  tasks.classification = tasks.is_multi_class() || !is_regression_loss(solver.loss_control.type);
  check_kernel_caching(solver);
}

// A loss without weights of its own takes those of each grid point.
void Tcommand_line_parser_svm_train::hand_loss_to(Tsvm_solver_control& solver) {
  // A loss given by -L replaces the whole loss control. Otherwise only its type is filled in from
  // the solver, and the clipping value and weights already there remain.
  if (loss_set)
    solver.loss_control = loss_control;
  else
    solver.loss_control.type = native_losses[solver.solver_type];
  solver.loss_weights_are_set = loss_weights_set;
  // Tested after the choice above, so that a loss that -L accepts can still be refused for
  // training.
  require(is_training_loss(solver.loss_control.type), HELP_TRAIN_LOSS);
}

void Tcommand_line_parser_svm_train::check_kernel_caching(const Tsvm_solver_control& solver) const {
  // Any thread count other than 1 is refused, so the count has to be final: make_consistent of the
  // base class runs before this check.
  if (solver.training_kernel_control.uses_cache() && parallel_control.threads != 1)
    flush_exit(ERROR_SILENT, "I am sorry, kernel caching only works with one thread and zero GPUs.");
  if (solver.validation_kernel_control.uses_cache())
    flush_exit(ERROR_SILENT, "I am sorry, kernel caching does not work for the validation matrix.");
}

void Tcommand_line_parser_svm_train::exit_with_help() {
  exit_with_usage(train_usage, {HELP_DISPLAY, HELP_FOLDS, HELP_GAMMAS, HELP_GPU, HELP_ON_HELP, HELP_INITIALIZATION,
                                HELP_KERNEL, HELP_LAMBDAS, HELP_TRAIN_LOSS, HELP_PARTITION, HELP_RANDOM_SEED,
                                HELP_SOLVER_LIMITS, HELP_SOLVER, HELP_THREADS, HELP_WEIGHTS, HELP_WORKING_SETS});
}

void Tcommand_line_parser_svm_train::display_help(unsigned code) const {
  // An option can have its block in the shared help or in the training table, so the code is
  // passed to both.
  Tcommand_line_parser::display_help(code);
  display_block(train_help, code);
}

}  // namespace nimbar
