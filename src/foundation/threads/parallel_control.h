#pragma once

#include <cstdio>

#include "foundation/io/text_record.h"

namespace nimbar {

struct Tparallel_control {
  int threads = 0;                // 0: one per physical core; -n: n fewer than that
  unsigned thread_id_offset = 0;  // thread t starts on core t + thread_id_offset
  int GPUs = 0;                   // carried along, never used
  unsigned GPU_offset = 0;

  Tparallel_control set_to_single_threaded(bool single_threaded) const {
    return single_threaded ? Tparallel_control{1, thread_id_offset, GPUs > 0 ? 1 : GPUs, GPU_offset} : *this;
  }

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.threads, self.thread_id_offset, self.GPUs, self.GPU_offset, line_end);
  }
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }
  void read_from_file(FILE* fp) { visit_record(*this, Trecord_reader{fp}); }
};

}  // namespace nimbar
