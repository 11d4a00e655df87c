#include "interfaces/flat/handle_registry.h"

#include <climits>
#include <map>
#include <string>
#include <utility>

#include "foundation/console.h"
#include "interfaces/configuration/config_registry.h"
#include "interfaces/flat/call_lock.h"

namespace nimbar {

namespace {

struct Thandles {
  std::map<int, std::unique_ptr<Tsvm_manager>> cookies;
  int last_id = 0;
};

// Like everything else that the calls share, it is never destroyed by the runtime: threads of the host may still call
// while its exit handlers run. `free_handles_at_the_end` frees its content.
Thandles& handles() {
  static auto& handles = *new Thandles;
  return handles;
}

// Runs when the library is unloaded and when the process ends, after the exit handlers of the host, which may own
// handles. If no call runs or waits, it frees what the handles hold and keeps the turn: a thread that calls later waits
// until the process has gone. Otherwise the calls go on, and the memory goes with the process.
[[gnu::destructor]] void free_handles_at_the_end() {
  if (!Tcall_lock::take_for_good()) return;
  handles().cookies.clear();
  deleteAllConfigs();
}

}  // namespace

int register_SVM(std::unique_ptr<Tsvm_manager> svm, const char* remark) {
  auto& [cookies, last_id] = handles();
  if (last_id == INT_MAX) flush_exit(ERROR_RUN_TIME, "All handles have been issued.");
  getConfig(last_id + 1);  // so that reaching the configuration of a live handle cannot fail
  cookies.emplace(last_id + 1, std::move(svm));
  last_id++;
  flush_info(4, "\nnew cookie: %d, cookies.size: %zu%s\n", last_id, cookies.size(), remark);
  return last_id;
}

Tsvm_manager* getSVMbyCookie(int handle) {
  const auto& cookies = handles().cookies;
  const auto entry = cookies.find(handle);
  if (entry != cookies.end()) return entry->second.get();
  flush_info("SVM not known from cookie %d  cookies.size: %zu!\n", handle, cookies.size());
  throw std::string("SVM not known");
}

void delete_SVM(int handle) {
  handles().cookies.erase(handle);
  deleteConfig(handle);
}

}  // namespace nimbar
