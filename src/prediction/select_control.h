#pragma once

#include <string>

#include "cross_validation/cv_control.h"
#include "foundation/io/run_files.h"

namespace nimbar {

// The settings of a selection. An empty name means that the file is not used.
struct Tselect_control {
  // The files that the run reads and writes by the names below; the training data is not among them. A solution file
  // that the run extends is only rewritten.
  Trun_files files() const {
    Trun_files files{.outputs = {log_select_filename, sol_filename, summary_log_filename}};
    if (!use_stored_logs) files.inputs = {aux_filename, log_train_filename, sol_train_filename};
    return files;
  }
  void copy_to_cv_control(Tcv_control& cv_control) const { copy_shared_fields(*this, cv_control); }
  void copy_from_cv_control(const Tcv_control& cv_control) { copy_shared_fields(cv_control, *this); }

  unsigned select_method = SELECT_ON_EACH_FOLD;

  bool use_stored_logs = false;  // grids and folds come from memory, not from the files of the training run
  // Retrain only where there is no stored solution; needs the stored logs. A selection that could use stored solutions
  // and declines them starts afresh: its decision functions replace those in memory.
  bool use_stored_solution = false;
  bool append_decision_functions = true;  // to those in memory and in the solution file, instead of replacing them
  bool store_decision_functions_internally = false;

  bool npl = false;  // select the best detection rate whose false alarms on `npl_class` meet the constraint
  int npl_class = -1;
  double npl_constraint = 1.0;
  unsigned weight_number = 0;  // the only pair of weights to consider, counted from 1; 0: all

  std::string log_train_filename{};
  std::string aux_filename{};
  std::string sol_train_filename{};
  std::string log_select_filename{};
  std::string sol_filename{};
  std::string summary_log_filename{};

 private:
  template <class Tsource, class Ttarget>
  static void copy_shared_fields(const Tsource& source, Ttarget& target) {
    target.select_method = source.select_method;
    target.use_stored_solution = source.use_stored_solution;
    target.npl = source.npl;
    target.npl_class = source.npl_class;
    target.npl_constraint = source.npl_constraint;
    target.weight_number = source.weight_number;
  }
};

}  // namespace nimbar
