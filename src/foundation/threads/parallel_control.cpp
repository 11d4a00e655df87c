#include "foundation/threads/parallel_control.h"

#include "foundation/threads/thread_manager_base.h"

namespace nimbar {

// 0 asks for a thread per physical core, and -1 for one fewer.
bool Tparallel_control::is_thread_count(int count) {
  return count >= -1 && count <= static_cast<int>(Tthread_manager_base::number_of_logical_processors());
}

bool Tparallel_control::is_thread_id_offset(unsigned offset) {
  return offset <= Tthread_manager_base::number_of_logical_processors();
}

}  // namespace nimbar
