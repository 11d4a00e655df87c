/*
 * Accepts a thread count or first core when it passes the general range check and does not exceed
 * this machine's number of logical processors.
 */
#include "foundation/threads/parallel_control.h"

#include "foundation/threads/thread_manager_base.h"

namespace nimbar {

bool Tparallel_control::is_thread_count_here(int count) {
  return is_thread_count(count) && count <= static_cast<int>(Tthread_manager_base::number_of_logical_processors());
}

bool Tparallel_control::is_thread_id_offset_here(unsigned offset) {
  return is_thread_id_offset(offset) && offset <= Tthread_manager_base::number_of_logical_processors();
}

}  // namespace nimbar
