#include "cross_validation/working_set_control.h"

#include "foundation/console.h"
#include "foundation/io/file.h"

namespace nimbar {

void Tworking_set_control::set_partition_method_with_defaults(unsigned method) {
  constexpr unsigned usual_cell_size = 2000;
  constexpr unsigned usual_subset_size = 50000;

  partition_method = method;
  check_partition_method();

  switch (method) {
    case RANDOM_CHUNK_BY_SIZE:
      size_of_cells = usual_cell_size;
      break;
    case RANDOM_CHUNK_BY_NUMBER:
      number_of_cells = 10;
      break;
    case VORONOI_BY_RADIUS:
      radius = 1.0;
      subset_size = 0;
      break;
    case OVERLAP_BY_SIZE:
      size_of_cells = usual_cell_size;
      subset_size = usual_subset_size;
      ignore_fraction = 0.5;
      number_of_covers = 1;
      break;
    case VORONOI_TREE_BY_SIZE:
      number_of_covers = 1;
      shrink_factor = 2.0;
      max_tree_depth = 4;
      max_width = 20;
      [[fallthrough]];
    case VORONOI_BY_SIZE:
      size_of_cells = usual_cell_size;
      subset_size = usual_subset_size;
      reduce_cells = true;
      break;
  }
}

void Tworking_set_control::check_partition_method() const {
  if (partition_method >= PARTITION_TYPES_MAX)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to use partition method %d that does not exist.", partition_method);
}

void Tworking_set_control::read_from_file(FILE* fp) {
  visit_record(*this, Trecord_reader{fp});
  check_file_content(working_set_selection < WORKING_SET_SELECTION_TYPES_MAX && partition_method < PARTITION_TYPES_MAX,
                     fp);
}

}  // namespace nimbar
