#pragma once

#include <climits>
#include <cstdio>

#include "foundation/io/text_record.h"
#include "foundation/operating_system.h"

namespace nimbar {

struct Tparallel_control {
  int threads = 0;                // 0: one per physical core; -n: n fewer than that
  unsigned thread_id_offset = 0;  // thread t starts on core t + thread_id_offset
  int GPUs = 0;                   // carried along, never used
  unsigned GPU_offset = 0;

  Tparallel_control set_to_single_threaded(bool single_threaded) const {
    return single_threaded ? Tparallel_control{1, thread_id_offset, GPUs > 0 ? 1 : GPUs, GPU_offset} : *this;
  }

  // What a run on any machine can have asked for: -1, 0, or at most a thread per processor that there can be, and a
  // first core among those. Whether this machine has them is for the reservation of a team to say.
  static bool is_thread_count(int count) { return count >= -1 && count <= static_cast<int>(most_processors); }
  static bool is_thread_id_offset(unsigned offset) { return offset <= most_processors; }
  // What an option can ask for: the same, within the logical processors of this machine.
  static bool is_thread_count_here(int count);
  static bool is_thread_id_offset_here(unsigned offset);
  static bool is_GPU_count(int count) { return count == 0 || count == 1; }
  static bool is_GPU_offset(unsigned offset) { return offset <= INT_MAX; }

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.threads, self.thread_id_offset, self.GPUs, self.GPU_offset, line_end);
  }
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

  bool is_sound() const {
    return is_thread_count(threads) && is_thread_id_offset(thread_id_offset) && is_GPU_count(GPUs) &&
           is_GPU_offset(GPU_offset);
  }
};

}  // namespace nimbar
