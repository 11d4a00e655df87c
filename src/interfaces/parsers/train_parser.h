/*
 * Declares the step from the words of a command line to the settings in a Ttrain_control. `parse`
 * is the entry, and the private functions divide the work by settings: most `read_` functions
 * receive just the part of the control that they deal with. The name of the training file is a
 * member of the parser and not an argument of `parse`.
 */
#pragma once

#include <string>
#include <vector>

#include "interfaces/parsers/command_line_parser.h"
#include "prediction/train_control.h"

namespace nimbar {

// The arguments of a training run, in the syntax of zoz-odidi.
class Tcommand_line_parser_svm_train final : public Tcommand_line_parser {
 public:
  Tcommand_line_parser_svm_train() : Tcommand_line_parser("zoz-odidi") {}

  // Without `read_filenames`, whatever follows the options is ignored. A failure leaves the control half filled.
  void parse(Ttrain_control& control, bool read_filenames);

  std::string train_filename;

 private:
  void read_adaptive_search(Ttrain_control& control);
  void read_folds(Tfold_control& folds);
  void read_gammas(Tgrid_control& grid);
  void read_lambdas(Tgrid_control& grid);
  std::vector<double> get_next_positive_list(unsigned code, double max);
  void read_weights(Tgrid_control& grid);
  void read_weight_list(Tgrid_control& grid);
  void read_weight_range(Tgrid_control& grid);
  void read_initialization(Tsvm_solver_control& solver);
  void read_kernel(Tkernel_control& training, Tkernel_control& validation);
  // The test is passed as a function, so Tkernel_control alone decides which numbers are admitted.
  unsigned get_next_memory_model() {
    return get_next_admitted<unsigned>(HELP_KERNEL, Tkernel_control::is_memory_model);
  }
  void read_memory_model(unsigned& model, unsigned& cache_size);
  void read_validation_loss();
  void read_solver(Tsvm_solver_control& solver);
  void read_solver_limits(Tsvm_solver_control& solver);
  void read_partition(Tworking_set_control& cells);
  void read_working_sets(Tworking_set_control& tasks);
  void read_positional_names(Ttrain_control& control);

  void make_consistent(Ttrain_control& control);
  void hand_loss_to(Tsvm_solver_control& solver);
  // Sees the settings as const, so it can judge a combination but not adjust it.
  void check_kernel_caching(const Tsvm_solver_control& solver) const;

  void exit_with_help() override;
  void display_help(unsigned code) const override;
};

}  // namespace nimbar
