#include "interfaces/flat/handle_registry.h"

#include <climits>
#include <map>
#include <string>
#include <utility>

#include "foundation/console.h"
#include "interfaces/configuration/config_registry.h"

namespace nimbar {

namespace {

// Made when the library is loaded, so that it outlives the static objects of a host, which may own handles.
std::map<int, std::unique_ptr<Tsvm_manager>> cookies;
int last_id = 0;

}  // namespace

int register_SVM(std::unique_ptr<Tsvm_manager> svm, const char* remark) {
  if (last_id == INT_MAX) flush_exit(ERROR_RUN_TIME, "All handles have been issued.");
  getConfig(last_id + 1);  // so that reaching the configuration of a live handle cannot fail
  cookies.emplace(last_id + 1, std::move(svm));
  last_id++;
  flush_info(4, "\nnew cookie: %d, cookies.size: %zu%s\n", last_id, cookies.size(), remark);
  return last_id;
}

Tsvm_manager* getSVMbyCookie(int handle) {
  const auto entry = cookies.find(handle);
  if (entry != cookies.end()) return entry->second.get();
  flush_info("SVM not known from cookie %d  cookies.size: %zu!\n", handle, cookies.size());
  throw std::string("SVM not known");
}

void delete_SVM(int handle) {
  cookies.erase(handle);
  deleteConfig(handle);
}

}  // namespace nimbar
