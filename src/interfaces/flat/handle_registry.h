#pragma once

// The SVM objects of the process, under the handles that hosts know them by. Messages call a handle a cookie.

#include <memory>

#include "prediction/svm_manager.h"

namespace nimbar {

// Returns a handle that has never been issued before. The remark ends the trace line.
int register_SVM(std::unique_ptr<Tsvm_manager> svm, const char* remark = "");
// Raises if the handle has no object.
Tsvm_manager* getSVMbyCookie(int handle);
// Destroys the object and the configuration of the handle.
void delete_SVM(int handle);

}  // namespace nimbar
