// The flat functions that make, inspect and free an SVM object.

#include <memory>
#include <utility>

#include "interfaces/flat/guard.h"
#include "interfaces/flat/handle_registry.h"
#include "interfaces/nimbar_svm.h"

using namespace nimbar;

int nimbar_svm_init(const double* data, unsigned size, unsigned dim, const double* labels) {
  return guarded(__func__, -1, [&] {
    // Labels are not checked, because samples without labels are allowed.
    if (data == nullptr || size == 0 || dim == 0) {
      flush_info("No data provided!\n");
      return -1;
    }
    auto svm = std::make_unique<Tsvm_manager>();
    svm->load(Tdataset(data, size, dim, labels));
    // The object gets its handle only after the data has loaded. If loading raises, the unique_ptr
    // frees the object, no number is used up and the host gets -1.
    return register_SVM(std::move(svm));
  });
}

std::vector<unsigned> nimbar_svm_get_cover(int handle, unsigned task) {
  // Hosts count tasks from 1 and the managers from 0, so task 1 is looked up as 0.
  return guarded(__func__, {},
                 [&] { return getSVMbyCookie(handle)->get_working_set_manager().cover_of_task(task - 1); });
}

Tsvm_decision_function nimbar_svm_get_solution(int handle, unsigned task, unsigned cell, unsigned fold) {
  return guarded(__func__, {}, [&] {
    return getSVMbyCookie(handle)->get_decision_function_manager().get_decision_function(task - 1, cell - 1, fold - 1);
  });
}

void nimbar_svm_clean(int handle) {
  guarded("nimbar_svm_R_clean", [&] {
    // A negative handle ends here with a message, while an unknown one raises in getSVMbyCookie.
    if (handle < 0) return flush_info(1, "\nNegative cookie (%d) to clean??\n", handle);
    const Tsvm_manager& svm = *getSVMbyCookie(handle);
    // The trace reads the object through a reference, so it must come before the deletion.
    flush_info(2, "\nWelcome to SVM clean (dim=%d size=%d decision_functions=%d cookie=%d)\n", svm.dim(), svm.size(),
               svm.decision_functions_size(), handle);
    delete_SVM(handle);
  });
}
