#pragma once

#include <cstdio>
#include <span>
#include <variant>

#include "foundation/io/text_record.h"
#include "foundation/random.h"

namespace nimbar {

enum WORKING_SET_SELECTION_TYPES : unsigned {
  FULL_SET,
  MULTI_CLASS_ALL_VS_ALL,
  MULTI_CLASS_ONE_VS_ALL,
  BOOT_STRAP,
  WORKING_SET_SELECTION_TYPES_MAX
};

enum PARTITION_TYPES : unsigned {
  NO_PARTITION,
  RANDOM_CHUNK_BY_SIZE,
  RANDOM_CHUNK_BY_NUMBER,
  VORONOI_BY_RADIUS,
  VORONOI_BY_SIZE,
  OVERLAP_BY_SIZE,
  VORONOI_TREE_BY_SIZE,
  PARTITION_TYPES_MAX
};

// How a training set is divided into tasks, and each task into cells.
struct Tworking_set_control {
  bool classification = true;  // labels are integers, and each task is trained on -1 and +1
  unsigned bootstrap_size = 0;
  unsigned number_of_tasks = 0;  // the bootstrap draws asked for; in a manager's own settings, the tasks it has built
  unsigned working_set_selection = FULL_SET;

  unsigned partition_method = NO_PARTITION;
  unsigned number_of_covers = 1;  // rounds of overlapping regions
  bool reduce_cells = true;       // drop the centres that a cover by size can do without
  double ignore_fraction = 0.5;   // this fraction of `size_of_cells` samples may stay outside all regions

  // A tree node divides its samples into parts that are smaller by `shrink_factor`. It divides them into final cells at
  // once if it lies at `max_tree_depth`, or if they fill fewer than `max_width` cells. A limit of 0 is no limit.
  double shrink_factor = 2.0;
  unsigned max_tree_depth = 4;
  unsigned max_width = 20;

  double radius = 0.0;
  unsigned size_of_cells = 0;
  unsigned number_of_cells = 1;
  unsigned subset_size = 0;  // centres are sought among so many random samples; 0: among all
  int random_seed = seed_from_clock;

  void set_partition_method_with_defaults(unsigned method);
  void check_partition_method() const;
  // What the options can give, or the defaults, or what a manager has built from them.
  bool is_sound() const;

  bool is_multi_class() const {
    return working_set_selection == MULTI_CLASS_ALL_VS_ALL || working_set_selection == MULTI_CLASS_ONE_VS_ALL;
  }

  // Predictions have one slot per task, after a slot 0 for the combination of the tasks unless these are FULL_SET.
  unsigned first_slot_of_tasks() const { return working_set_selection == FULL_SET ? 0 : 1; }

  // The limits of a tree matter only while it grows, and are not stored.
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.classification, self.bootstrap_size, self.number_of_tasks, self.working_set_selection,
          self.partition_method, self.number_of_covers, self.reduce_cells, self.ignore_fraction, self.size_of_cells,
          self.number_of_cells, self.subset_size, self.radius, self.random_seed, line_end);
  }
  // A selection from files computes again from these settings what the training run computed from them.
  static constexpr Tnumber_form number_form = exact_form;
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
};

// A field that a partition method presets, and the name of the argument of the option -P that can change it.
struct Tpartition_preset {
  using Tfield =
      std::variant<unsigned Tworking_set_control::*, bool Tworking_set_control::*, double Tworking_set_control::*>;

  const char* argument;  // nullptr if no argument changes the field
  Tfield field;
  double value;
};

// The presets of a method that exists. Those with an argument come in the order in which -P reads the arguments.
std::span<const Tpartition_preset> partition_presets(unsigned method);

}  // namespace nimbar
