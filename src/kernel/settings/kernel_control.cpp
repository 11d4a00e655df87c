#include "kernel/settings/kernel_control.h"

#include <utility>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

template <class Self, class Visit>
void visit_record(Self& self, Visit visit) {
  visit(self.kernel_type, self.memory_model_kernel, self.memory_model_pre_kernel, self.kernel_cache_size,
        self.pre_kernel_cache_size, self.NNs, line_end);
  visit(self.hierarchical_kernel_info_read_filename, line_end);
}

// The fields of the record hold what the options can give, or their defaults.
bool has_sound_record(const Tkernel_control& control) {
  using Tcontrol = Tkernel_control;
  const bool models = Tcontrol::is_memory_model(control.memory_model_kernel) &&
                      Tcontrol::is_memory_model(control.memory_model_pre_kernel);
  const bool caches =
      Tcontrol::is_cache_size(control.kernel_cache_size) && Tcontrol::is_cache_size(control.pre_kernel_cache_size);
  const bool neighbours = control.NNs == solver_default_NNs || Tcontrol::is_NN_count(control.NNs);
  return Tcontrol::is_kernel_type(control.kernel_type) && models && caches && neighbours &&
         Tcontrol::names_needed_file(control.kernel_type, control.hierarchical_kernel_info_read_filename);
}

}  // namespace

void Tkernel_control::clear() {
  *this = {.hierarchical_weights = std::move(hierarchical_weights),
           .hierarchical_coordinate_weights = std::move(hierarchical_coordinate_weights),
           .hierarchical_coordinates = std::move(hierarchical_coordinates)};
}

void Tkernel_control::make_consistent() {
  if (made_consistent) return;

  made_consistent = true;
  number_of_nodes = hierarchical_weights.size();
  if (number_of_nodes == 0) return;

  hierarchical_kernel_type = number_of_nodes == 1 ? HIERARCHICAL_GAUSS : EXPERIMENTAL_HIERARCHICAL_GAUSS;
  kernel_type = GAUSS_RBF;
}

void Tkernel_control::check_hierarchy_filename() const {
  const std::string& filename = hierarchical_kernel_info_read_filename;
  if (!names_needed_file(kernel_type, filename))
    flush_exit(ERROR_DATA_MISMATCH, "A hierarchical kernel needs the name of its information file.");
  check_fits_in_quotes(filename,
                       formatted("The name '%s' of the hierarchical kernel file", shown_in_quotes(filename).c_str()));
}

void Tkernel_control::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }

void Tkernel_control::read_from_file(FILE* fp) {
  if (fp == nullptr) return;

  visit_record(*this, Trecord_reader{fp});
  check_file_content(has_sound_record(*this), fp);
}

}  // namespace nimbar
