/*
 * Holds tables of the fields that each partition method presets, applies them to a control, and
 * checks the values of a control. The tables store member pointers, so one loop can fill fields of
 * three types, and the argument names stand beside the fields they change. A method's number is
 * the index of its table, which is why it is checked before the lookup.
 */
#include "cross_validation/working_set_control.h"

#include <array>
#include <cfloat>
#include <type_traits>

#include "foundation/console.h"

namespace nimbar {

namespace {

using Tcontrol = Tworking_set_control;

// A double like all preset values; it is cast to the type of the field when it is applied.
constexpr double usual_cell_size = 2000;
constexpr double usual_subset_size = 50000;

constexpr Tpartition_preset chunks_by_size[] = {{"size", &Tcontrol::size_of_cells, usual_cell_size}};

constexpr Tpartition_preset chunks_by_number[] = {{"number", &Tcontrol::number_of_cells, 10}};

// The subset size is set to 0 explicitly, since a control that had a method by size before would
// otherwise keep its 50000.
constexpr Tpartition_preset voronoi_by_radius[] = {{"radius", &Tcontrol::radius, 1.0},
                                                   {"subset_size", &Tcontrol::subset_size, 0}};

constexpr Tpartition_preset voronoi_by_size[] = {{"size", &Tcontrol::size_of_cells, usual_cell_size},
                                                 {"reduce", &Tcontrol::reduce_cells, 1},
                                                 {"subset_size", &Tcontrol::subset_size, usual_subset_size}};

constexpr Tpartition_preset overlap_by_size[] = {{"size", &Tcontrol::size_of_cells, usual_cell_size},
                                                 {"ignore_fraction", &Tcontrol::ignore_fraction, 0.5},
                                                 {"subset_size", &Tcontrol::subset_size, usual_subset_size},
                                                 {"covers", &Tcontrol::number_of_covers, 1}};

// The last entry has no argument but is still needed: a control with 3 covers from an overlap
// method would otherwise keep them.
constexpr Tpartition_preset voronoi_tree_by_size[] = {{"size", &Tcontrol::size_of_cells, usual_cell_size},
                                                      {"reduce", &Tcontrol::reduce_cells, 1},
                                                      {"subset_size", &Tcontrol::subset_size, usual_subset_size},
                                                      {"shrink_factor", &Tcontrol::shrink_factor, 2.0},
                                                      {"max_width", &Tcontrol::max_width, 20},
                                                      {"max_depth", &Tcontrol::max_tree_depth, 4},
                                                      {nullptr, &Tcontrol::number_of_covers, 1}};

// In the order of PARTITION_TYPES.
constexpr std::array<std::span<const Tpartition_preset>, PARTITION_TYPES_MAX> presets_by_method = {
    std::span<const Tpartition_preset>(),
    chunks_by_size,
    chunks_by_number,
    voronoi_by_radius,
    voronoi_by_size,
    overlap_by_size,
    voronoi_tree_by_size};

}  // namespace

// NO_PARTITION gives an empty span, and a number past the end makes `at` throw. The tables are
// static, so the span stays valid. A method added at the end of the enum without a table would
// compile and get an empty span.
std::span<const Tpartition_preset> partition_presets(unsigned method) { return presets_by_method.at(method); }

// Fields that the method does not preset keep their values.
void Tworking_set_control::set_partition_method_with_defaults(unsigned method) {
  partition_method = method;
  // Reads the field just stored, and comes before the lookup so that an unknown number is reported
  // here.
  check_partition_method();
  // The variant tells the type of the field, and the cast follows it: 2000.0 becomes the unsigned
  // 2000, 1 becomes true for a bool, and 0.5 stays a double.
  for (const Tpartition_preset& preset : partition_presets(method))
    std::visit(
        [&](auto field) { this->*field = static_cast<std::remove_cvref_t<decltype(this->*field)>>(preset.value); },
        preset.field);
}

void Tworking_set_control::check_partition_method() const {
  if (partition_method >= PARTITION_TYPES_MAX)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to use partition method %d that does not exist.", partition_method);
}

bool Tworking_set_control::is_sound() const {
  // A NaN fails the first comparison and infinity the second, so neither passes.
  const auto is_finite_from = [](double value, double min) { return value >= min && value <= DBL_MAX; };
  const bool methods =
      working_set_selection < WORKING_SET_SELECTION_TYPES_MAX && partition_method < PARTITION_TYPES_MAX;
  const bool counts = number_of_covers >= 1 && number_of_cells >= 1;
  // Must exceed 1, since the parts of a node would otherwise not be smaller than the node.
  const bool tree = shrink_factor > 1.0 && shrink_factor <= DBL_MAX;
  return methods && counts && tree && is_finite_from(ignore_fraction, 0.0) && is_finite_from(radius, 0.0) &&
         is_random_seed(random_seed);
}

}  // namespace nimbar
