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

// The fields of the record hold what the options can give, or their defaults.
bool has_sound_record(const Tsolver_control& control) {
  const bool starts = (control.cold_start == SOLVER_INIT_DEFAULT || is_cold_start_method(control.cold_start)) &&
                      (control.warm_start == SOLVER_INIT_DEFAULT || is_warm_start_method(control.warm_start));
  return starts && is_stop_bound(control.stop_eps) && is_solver_type(control.solver_type) &&
         is_solver_clipping(control.clipp_value) && is_training_loss(control.loss_control.type) &&
         !control.validation_kernel_control.uses_cache();
}

}  // namespace

void Tsolver_control::set_clipping(double max_abs_label) {
  clipping = clipp_value == clip_at_largest_label ? max_abs_label : clipp_value;
  if (clipping != no_clipping && max_abs_label > clipping)
    flush_exit(ERROR_DATA_MISMATCH, "Clipping %1.4f is too small for maximal label %1.4f.", clipping, max_abs_label);
}

// A selection from files computes again from these settings what the training run computed from them.
void Tsolver_control::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, exact_form}); }

void Tsolver_control::read_from_file(FILE* fp) {
  if (fp == nullptr) return;

  visit_record(*this, Trecord_reader{fp, exact_form});
  check_file_content(has_sound_record(*this), fp);
}

void Tsvm_solver_control::write_to_file(FILE* fp) const {
  Trecord_writer{fp}(wss_method);
  Tsolver_control::write_to_file(fp);
}

void Tsvm_solver_control::read_from_file(FILE* fp) {
  Trecord_reader{fp}(wss_method);
  if (fp != nullptr) check_file_content(wss_method <= WSS_WITH_NNS, fp);
  Tsolver_control::read_from_file(fp);
}

}  // namespace nimbar
