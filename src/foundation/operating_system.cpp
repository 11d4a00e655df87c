#include "foundation/operating_system.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

namespace nimbar {

namespace {

// The affinity mask of the calling thread, with room for the 8192 processors that Linux can be built for.
class Taffinity_mask {
 public:
  static constexpr unsigned capacity = 8 * CPU_SETSIZE;

  bool read() { return sched_getaffinity(0, sizeof sets, sets.data()) == 0; }
  bool apply() const { return sched_setaffinity(0, sizeof sets, sets.data()) == 0; }
  bool contains(unsigned processor) const { return CPU_ISSET_S(processor, sizeof sets, sets.data()); }
  void add(unsigned processor) { CPU_SET_S(processor, sizeof sets, sets.data()); }

 private:
  std::array<cpu_set_t, capacity / CPU_SETSIZE> sets{};
};

// A text that the processors of one physical core have in common. Without a topology each is a core of its own.
std::string core_of(unsigned processor) {
  const std::string number = std::to_string(processor);
  std::string siblings;
  std::ifstream("/sys/devices/system/cpu/cpu" + number + "/topology/thread_siblings_list") >> siblings;
  return siblings.empty() ? number : siblings;
}

}  // namespace

Tprocessors get_CPU_info_from_os() {
  Taffinity_mask allowed;
  if (!allowed.read()) return {};

  Tprocessors processors;
  std::set<std::string> cores;
  std::vector<unsigned> siblings;
  for (unsigned processor = 0; processor < Taffinity_mask::capacity; processor++) {
    if (!allowed.contains(processor)) continue;
    const bool is_new_core = cores.insert(core_of(processor)).second;
    (is_new_core ? processors.logical : siblings).push_back(processor);
  }
  processors.physical_cores = cores.size();
  processors.logical.insert(processors.logical.end(), siblings.begin(), siblings.end());
  return processors;
}

bool place_thread_on(unsigned processor) {
  Taffinity_mask allowed;
  if (sched_getcpu() == static_cast<int>(processor) || !allowed.read() || !allowed.contains(processor)) return true;

  Taffinity_mask only;
  only.add(processor);
  return only.apply() && allowed.apply();
}

void sleep_while_equal(std::atomic<unsigned>& word, unsigned value) {
  syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void wake_all(std::atomic<unsigned>& word) {
  syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void* map_huge_pages(std::size_t bytes) {
  // Only aligned ranges get huge pages, so map one page more and trim both ends.
  void* mapping = mmap(nullptr, bytes + huge_page_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;

  const std::size_t lead = -reinterpret_cast<std::uintptr_t>(mapping) % huge_page_size;
  char* pages = static_cast<char*>(mapping) + lead;
  if (lead > 0) munmap(mapping, lead);
  munmap(pages + bytes, huge_page_size - lead);
  madvise(pages, bytes, MADV_HUGEPAGE);
  return pages;
}

void unmap_huge_pages(void* pages, std::size_t bytes) { munmap(pages, bytes); }

}  // namespace nimbar
