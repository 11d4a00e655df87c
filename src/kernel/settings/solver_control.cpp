#include "kernel/settings/solver_control.h"

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

template <class Self, class Visit>
void visit_record(Self& self, Visit visit) {
  visit(self.cold_start, self.warm_start, self.stop_eps, self.solver_type, self.clipp_value, self.loss_weights_are_set,
        self.loss_control, self.validation_kernel_control, self.training_kernel_control);
}

}  // namespace

void Tsolver_control::set_clipping(double max_abs_label) {
  clipping = clipp_value == clip_at_largest_label ? max_abs_label : clipp_value;
  if (clipping != no_clipping && max_abs_label > clipping)
    flush_exit(ERROR_DATA_MISMATCH, "Clipping %1.4f is too small for maximal label %1.4f.", clipping, max_abs_label);
}

void Tsolver_control::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }

void Tsolver_control::read_from_file(FILE* fp) {
  if (fp == nullptr) return;

  visit_record(*this, Trecord_reader{fp});
  check_file_content(stop_eps >= 0.0, fp);
}

void Tsvm_solver_control::write_to_file(FILE* fp) const {
  Trecord_writer{fp}(wss_method);
  Tsolver_control::write_to_file(fp);
}

void Tsvm_solver_control::read_from_file(FILE* fp) {
  Trecord_reader{fp}(wss_method);
  Tsolver_control::read_from_file(fp);
}

}  // namespace nimbar
