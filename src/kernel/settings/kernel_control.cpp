/*
 * Resets, completes and checks the settings of a kernel; a nonempty list of node weights is what
 * makes them those of a hierarchical kernel.
 */
#include "kernel/settings/kernel_control.h"

#include <utility>

#include "foundation/console.h"
#include "foundation/io/text_record.h"

namespace nimbar {

// `made_consistent` falls back to false with the other defaults, so the next `make_consistent`
// derives the types from the kept lists again.
void Tkernel_control::clear() {
  *this = {.hierarchical_weights = std::move(hierarchical_weights),
           .hierarchical_coordinate_weights = std::move(hierarchical_coordinate_weights),
           .hierarchical_coordinates = std::move(hierarchical_coordinates)};
}

void Tkernel_control::make_consistent() {
  if (made_consistent) return;

  // Set even if there are no nodes: weights that are filled in afterwards have no effect on the
  // types until `clear`.
  made_consistent = true;
  number_of_nodes = hierarchical_weights.size();
  if (number_of_nodes == 0) return;

  hierarchical_kernel_type = number_of_nodes == 1 ? HIERARCHICAL_GAUSS : EXPERIMENTAL_HIERARCHICAL_GAUSS;
  // Replaces a hierarchical type as well, after which `names_needed_file` accepts an empty file
  // name.
  kernel_type = GAUSS_RBF;
}

void Tkernel_control::check_hierarchy_filename() const {
  const std::string& filename = hierarchical_kernel_info_read_filename;
  if (!names_needed_file(kernel_type, filename))
    flush_exit(ERROR_DATA_MISMATCH, "A hierarchical kernel needs the name of its information file.");
  check_fits_in_quotes(filename,
                       formatted("The name '%s' of the hierarchical kernel file", shown_in_quotes(filename).c_str()));
}

bool Tkernel_control::is_sound() const {
  const bool models = is_memory_model(memory_model_kernel) && is_memory_model(memory_model_pre_kernel);
  const bool caches = is_cache_size(kernel_cache_size) && is_cache_size(pre_kernel_cache_size);
  const bool neighbours = NNs == solver_default_NNs || is_NN_count(NNs);
  return is_kernel_type(kernel_type) && models && caches && neighbours &&
         names_needed_file(kernel_type, hierarchical_kernel_info_read_filename);
}

}  // namespace nimbar
