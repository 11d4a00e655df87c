// One stage of a run through files, as a process of its own:  tools_driver train|select|test OPTION... FILE...
// The stage scaled-train trains as the flat functions do for the key SCALE, for which the tools have no option.

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"
#include "interfaces/parsers/select_parser.h"
#include "interfaces/parsers/test_parser.h"
#include "interfaces/parsers/train_parser.h"
#include "prediction/svm_manager.h"

using namespace nimbar;

namespace {

Tdataset data_of(const std::string& filename) {
  Tdataset data;
  data.read_from_file(filename);
  return data;
}

void run_training(Tsvm_manager& svm, int argc, char** argv, bool scaled) {
  Tcommand_line_parser_svm_train parser;
  Ttrain_control control;
  parser.setup(argc, argv);
  parser.parse(control, true);
  control.scale_data = scaled;

  Tsvm_full_train_info info;
  svm.load(data_of(parser.train_filename));
  svm.train(control, info);
}

void run_selection(Tsvm_manager& svm, int argc, char** argv) {
  Tcommand_line_parser_svm_select parser;
  parser.setup(argc, argv);
  parser.parse(true);

  Tsvm_full_train_info info;
  svm.load(data_of(parser.train_filename));
  svm.select(parser.select_control, info);
}

void run_test(Tsvm_manager& svm, int argc, char** argv) {
  Tcommand_line_parser_svm_test parser;
  parser.setup(argc, argv);
  parser.parse(true);

  Tsvm_full_test_info info;
  svm.load(data_of(parser.train_filename));
  // The results take their place together with the summary log.
  Treplacing_file results(parser.result_filename);
  const auto write_results = [&] {
    for (const double prediction : svm.get_predictions()) file_write_exact(results.get(), prediction, " ");
  };
  svm.test(data_of(parser.test_filename), parser.test_control, info, {.work = write_results, .outputs = {&results}});
}

// The library prints the reasons of its own errors.
int failure(int error_type, const char* reason) {
  try {
    flush_exit(error_type, "%s", reason);
  } catch (...) {  // also when memory is still short
  }
  return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::string stage = argc > 1 ? argv[1] : "";
  Tsvm_manager svm;
  if (stage == "train" || stage == "scaled-train")
    run_training(svm, argc - 1, argv + 1, stage == "scaled-train");
  else
    (stage == "select" ? run_selection : run_test)(svm, argc - 1, argv + 1);
} catch (const std::string&) {
  return EXIT_FAILURE;
} catch (const std::bad_alloc&) {
  return failure(ERROR_OUT_OF_MEMORY, "Unsufficient memory for this run.");
} catch (const std::exception& error) {
  return failure(ERROR_UNSPECIFIED, error.what());
}
