#include "interfaces/flat/handle_registry.h"

#include <climits>
#include <map>
#include <string>
#include <utility>

#include "foundation/console.h"
#include "foundation/lasting.h"
#include "interfaces/configuration/config_registry.h"
#include "interfaces/flat/call_lock.h"

namespace nimbar {

namespace {

struct Thandles {
  std::map<int, std::unique_ptr<Tsvm_manager>> cookies;
  int last_id = 0;
};

Thandles& handles() {
  static auto& handles = lasting(new Thandles);
  return handles;
}

// Runs when the library is unloaded and when the process ends, after the exit handlers of the host, which may own
// handles. If no call runs or waits, it frees the models, their configurations and all other shared state, and keeps
// the turn: a thread that calls later waits until the process has gone. Otherwise the calls go on, and the memory goes
// with the process. So too in a child that was forked while a call ran or waited: the state is as the call left it.
[[gnu::destructor]] void free_shared_state_at_the_end() {
  if (!Tcall_lock::take_for_good()) return;
  handles().cookies.clear();
  deleteAllConfigs();
  free_lasting_state();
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
