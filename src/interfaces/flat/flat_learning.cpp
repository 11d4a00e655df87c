// The flat functions that train, select and test: from an argument vector to settings, and from results to blocks.

#include <span>
#include <string>
#include <vector>

#include "foundation/large_vector.h"
#include "interfaces/configuration/config_registry.h"
#include "interfaces/flat/guard.h"
#include "interfaces/flat/handle_registry.h"
#include "interfaces/flat/result_block.h"
#include "interfaces/nimbar_svm.h"
#include "interfaces/parsers/select_parser.h"
#include "interfaces/parsers/test_parser.h"
#include "interfaces/parsers/train_parser.h"

namespace nimbar {

namespace {

// The argument vector of one call of an exported function.
class Tcall {
 public:
  Tcall(const char* function_name, int argc, char** argv) : name(function_name) {
    // With a count of zero or less, argv is not looked at and the call has no words.
    if (argc > 0) words = {required(argv, "the argument vector"), static_cast<std::size_t>(argc)};
    for (const char* word : words) required(word, "an argument");
  }

  // False if the parser refuses the options. It has then said why.
  template <class Tparser, class... Tcontrol>
  bool parse(Tparser& parser, Tcontrol&... control) const {
    // The parser works on the host's own argument pointers, as nothing is copied.
    parser.setup(static_cast<int>(words.size()), words.data());
    try {
      // Training passes a control for the parser to fill. Selection and test pass none and read
      // the control that is a member of their parser.
      parser.parse(control..., /*read_filenames=*/false);
      return true;
    } catch (const std::string&) {
      // A parser refuses by throwing a std::string. Exceptions of other types are not caught here
      // and go on to the caller.
      flush_info("%s ", name);
      display(0);
      flush_info("\n%s problems with command args\n", name);
      return false;
    }
  }

  void display(unsigned level) const {
    for (const char* word : words) flush_info(level, "%s ", word);
  }

 private:
  const char* name;
  // A view of the host's argument vector, so a Tcall must not outlive the exported call that made
  // it.
  std::span<char*> words;
};

// One row for each record that visit_records(entry, visit) finds in the entries of a list [task][cell][fold].
template <class Tlist, class Tvisit_records>
Tresult_block block_of_records(const Tlist& list, unsigned name_of_first_task, Tvisit_records visit_records) {
  Tlarge_vector<double> values;
  for (unsigned task = 0; task < list.size(); task++)
    for (unsigned cell = 0; cell < list[task].size(); cell++)
      for (unsigned fold = 0; fold < list[task][cell].size(); fold++)
        visit_records(list[task][cell][fold], [&](const Tsvm_train_val_info& info) {
          // Only the first task takes the given number, the others keep their index: with 3 as the
          // number, the rows of two tasks are named 3 and 1.
          const auto row = row_of(task == 0 ? name_of_first_task : task, cell, fold, info);
          values.insert(values.end(), row.begin(), row.end());
        });
  // The division gives the number of rows only as long as row_of returns record_columns values for
  // each record.
  return block_of(values, values.size() / record_columns);
}

Tresult_block block_of_grids(const Tsvm_manager& svm) {
  // Each grid point becomes a row of its own, in the nesting order of train_val_infos. The 0
  // leaves the first task with its index.
  return block_of_records(svm.get_stored_grids(), 0, [](const Tgrid& grid, auto visit) {
    for (const auto& lambda_lines : grid.train_val_infos)
      for (const auto& line : lambda_lines)
        for (const Tsvm_train_val_info& info : line) visit(info);
  });
}

Tresult_block block_of_selection(const Tsvm_manager& svm, unsigned weight_number) {
  // An entry here is itself a single record, so each fold gives one row, and the first task is
  // named by the weight number.
  return block_of_records(svm.get_list_of_select_info(), weight_number,
                          [](const Tsvm_train_val_info& info, auto visit) { visit(info); });
}

Tresult_block block_of_errors(const std::vector<Tsvm_train_val_info>& errors) {
  std::vector<double> values;
  // Each slot gives three values in a fixed order: the overall error, that of the positive and
  // that of the negative samples.
  for (const Tsvm_train_val_info& slot : errors)
    values.insert(values.end(), {slot.val_error, slot.pos_val_error, slot.neg_val_error});
  return block_of(values, errors.size());
}

// The tasks are numbered from 1, after a 0 for their combination if there is one.
void display_errors(const Tsvm_full_test_info& info, const Tvote_control& vote) {
  // With 3 tasks and 4 in all, the count starts at 0 for the combination and ends at 3. With 3 and
  // 3 it starts at 1.
  unsigned number = info.number_of_tasks == info.number_of_all_tasks ? 1 : 0;
  for (const Tsvm_train_val_info& slot : info.test_errors) {
    if (vote.scenario == VOTE_NPL)
      flush_info(1, "\nTask %d: DR %1.4f.  FAR %1.4f.", number, 1.0 - detection_error(slot, vote.npl_class),
                 false_alarm_rate(slot, vote.npl_class));
    else
      flush_info(1, "\nTask %d: Test error %1.4f.", number, slot.val_error);
    number++;
  }
}

Ttrain_control train_control_of(Tconfig& config) {
  Ttrain_control control;
  control.scale_data = config.getI("SCALE") > 0;
  if (control.scale_data) flush_info(1, "Using scaling\n");
  control.store_logs_internally = true;
  // STORE_SOLUTIONS_INTERNALLY decides if it is there, with RETRAIN_METHOD as its fallback and 1
  // as the fallback of that.
  control.store_solutions_internally = config.getI("STORE_SOLUTIONS_INTERNALLY", config.getI("RETRAIN_METHOD", 1)) > 0;
  return control;
}

void select_from_memory(Tselect_control& control, const Tconfig& config) {
  control.use_stored_logs = true;
  // Selecting on each fold uses the stored solutions whatever the configuration says; for other
  // methods the key decides.
  control.use_stored_solution =
      control.select_method == SELECT_ON_EACH_FOLD || config.getI("STORE_SOLUTIONS_INTERNALLY", 1) > 0;
  control.append_decision_functions = true;
  control.store_decision_functions_internally = true;
}

Tresult_block run_training(int handle, const Tcall& call) {
  // The configuration fills the control before the options are parsed, so an option that sets the
  // same field has the last word.
  Ttrain_control control = train_control_of(*getConfig(handle));
  Tcommand_line_parser_svm_train parser;
  // Refused options end the call with an empty block, before the SVM of the handle is fetched.
  if (!call.parse(parser, control)) return nullptr;

  Tsvm_manager& svm = *getSVMbyCookie(handle);
  flush_info(1, "\nWelcome to SVM train (dim=%d size=%d decision_functions=%d cookie=%d)\n", svm.dim(), svm.size(),
             svm.decision_functions_size(), handle);
  call.display(1);

  Tsvm_full_train_info info;
  Tresult_block rows;
  // The grids are turned into rows within the work that train is given, and rows stays empty
  // unless that work runs.
  svm.train(control, info, {.work = [&] {
              info.train_val_info.display(DISPLAY_TIMES, 1);
              rows = block_of_grids(svm);
            }});
  flush_info(1, "\n");
  return rows;
}

Tresult_block run_selection(int handle, const Tcall& call) {
  Tcommand_line_parser_svm_select parser;
  if (!call.parse(parser)) return nullptr;

  Tsvm_manager& svm = *getSVMbyCookie(handle);
  flush_info(1, "\nWelcome to SVM select (dim=%d size=%d decision_functions=%d cookie=%d)\n", svm.dim(), svm.size(),
             svm.decision_functions_size(), handle);
  call.display(1);

  Tsvm_full_train_info info;
  // This must follow the parsing, since it reads the select_method that the options may have set.
  // Unlike in training, the fields it writes replace what the options put there.
  select_from_memory(parser.select_control, *getConfig(handle));
  Tresult_block rows;
  svm.select(parser.select_control, info,
             {.work = [&] { rows = block_of_selection(svm, parser.select_control.weight_number); }});
  flush_info(1, "\n");
  return rows;
}

// The host's test samples, row by row, and their labels if it has them.
struct Ttest_data {
  // Both pointers are borrowed from the host for the length of the call.
  const double* coordinates;
  unsigned size;
  unsigned dim;
  const double* labels;
};

Tresult_block run_test(int handle, const Tcall& call, const Ttest_data& data, double** errors) {
  Tcommand_line_parser_svm_test parser;
  if (!call.parse(parser)) return nullptr;

  Tsvm_manager& svm = *getSVMbyCookie(handle);
  flush_info(1, "\nWelcome to SVM test (using SVM with dim=%d trained on size=%d decision_functions=%d cookie=%d)\n",
             svm.dim(), svm.size(), svm.decision_functions_size(), handle);
  call.display(1);

  // Checked before the data set is built from these values. Missing labels are no error here.
  if (data.coordinates == nullptr || data.size == 0 || data.dim == 0)
    flush_exit(ERROR_DATA_MISMATCH, "No test data provided!");
  // Asked for before the test runs, so that no time is spent on results that could not be handed
  // over.
  required(errors, "a place for the test errors");
  const Tdataset test_set(data.coordinates, data.size, data.dim, data.labels);
  Tsvm_full_test_info info;
  Tresult_block predictions;
  // Both blocks keep their owners until the errors have been displayed. The host's pointer is
  // written last, so it stays untouched if the options are refused or something throws on the way.
  Tresult_block errors_of_slots;
  svm.test(test_set, parser.test_control, info, {.work = [&] {
             // One row for each test sample, while the block of errors has one for each entry of
             // test_errors.
             predictions = block_of(svm.get_predictions(), test_set.size());
             errors_of_slots = block_of_errors(info.test_errors);
           }});
  display_errors(info, parser.test_control.vote_control);
  flush_info(1, "\n");
  *errors = errors_of_slots.release();
  return predictions;
}

}  // namespace

}  // namespace nimbar

using namespace nimbar;

double* nimbar_svm_train(int handle, int argc, char** argv) {
  // Taken outside the lambda, where __func__ would name the lambda's own call operator instead of
  // the exported function.
  const char* name = __func__;
  // The Tcall is made inside guarded, so a complaint about the arguments is raised there too.
  // release passes the block on to the host, which owns it from then on.
  return guarded(name, nullptr, [&] { return run_training(handle, Tcall(name, argc, argv)).release(); });
}

double* nimbar_svm_select(int handle, int argc, char** argv) {
  const char* name = __func__;
  return guarded(name, nullptr, [&] { return run_selection(handle, Tcall(name, argc, argv)).release(); });
}

double* nimbar_svm_test(int handle, int argc, char** argv, const double* test_data, unsigned test_size, unsigned dim,
                        const double* labels, double** errors) {
  const char* name = __func__;
  // As in training, but the host receives two blocks, the predictions as the result and the errors
  // through the last argument, and owns both.
  return guarded(name, nullptr, [&] {
    return run_test(handle, Tcall(name, argc, argv), {test_data, test_size, dim, labels}, errors).release();
  });
}
