#pragma once

#include <cstdio>
#include <vector>

#include "foundation/data/dataset.h"

namespace nimbar {

// The map x -> translate + scale * x, coordinate by coordinate, that training and test data pass through. The default
// one leaves data as they are.
class Tscaling {
 public:
  Tscaling() = default;
  static Tscaling onto_unit_cube(const Tdataset& data);

  // The default scaling returns a set that shares the samples. Coordinates beyond the vectors stay as they are.
  Tdataset apply(Tdataset data) const;
  Tdataset undo(const Tdataset& data) const;

  // One that was read from a file must pass this check before it is used.
  void check_dimension(unsigned dim) const;
  // Whether this scaling, as a file gave it, is the other one: the very same, or the other rounded to the 15 decimals
  // that files of earlier versions kept. A model that such a file restores for the data in memory stays with them.
  bool is_same_as(const Tscaling& other) const;

  // The flag, then the vectors if it is set. Only solution files end the line after the flag.
  void write_to_file(FILE* fp, bool flag_ends_line) const;
  void read_from_file(FILE* fp, bool flag_ends_line);

 private:
  template <class Self, class Visit>
  static void visit_record(Self& self, bool flag_ends_line, Visit visit);

  bool data_scaled = false;
  std::vector<double> scale;
  std::vector<double> translate;
};

}  // namespace nimbar
