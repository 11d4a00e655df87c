#include "prediction/scaling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/finite.h"
#include "foundation/io/text_record.h"

namespace nimbar {

Tscaling Tscaling::onto_unit_cube(const Tdataset& data) {
  Tscaling scaling;
  scaling.data_scaled = true;
  data.compute_scaling(scaling.scale, scaling.translate, 0.0, QUANTILE_SCALING, false, true);
  // A rounding error in the shift of a coordinate that starts at 0 would fill up sparse samples.
  std::ranges::replace_if(
      scaling.translate, [](double shift) { return std::abs(shift) < smallest_in_record; }, 0.0);
  return scaling;
}

Tdataset Tscaling::apply(Tdataset data) const { return data_scaled ? data.scaled(scale, translate) : std::move(data); }

Tdataset Tscaling::undo(const Tdataset& data) const {
  Tscaling inverse = *this;
  for (unsigned j = 0; j < scale.size(); j++) {
    inverse.scale[j] = 1.0 / scale[j];
    inverse.translate[j] = -translate[j] * inverse.scale[j];
  }
  return inverse.apply(data);
}

void Tscaling::check_dimension(unsigned dim) const {
  if (data_scaled) check_scaling_dimension(dim, scale, translate);
}

bool Tscaling::is_same_as(const Tscaling& other) const {
  const auto same = [](double read, double made) { return read == made || read == as_15_decimals(made); };
  return data_scaled == other.data_scaled && std::ranges::equal(scale, other.scale, same) &&
         std::ranges::equal(translate, other.translate, same);
}

namespace {

// The vectors of a scaling, as a record of their own.
template <class Tvector>
struct Tfactors {
  Tvector& scale;
  Tvector& translate;

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.scale, self.translate);
  }
  // A test sample must pass through the very scaling that the training samples of a full file went through, or one on
  // the rim of a region may fall out of it.
  static constexpr Tnumber_form number_form = exact_form;
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }

  // As `onto_unit_cube` makes them: factors that are positive and finite, and finite shifts.
  bool is_sound() const {
    const auto is_factor = [](double factor) { return factor > 0.0 && factor <= DBL_MAX; };
    return std::ranges::all_of(scale, is_factor) && all_finite(translate);
  }
};

template <class Tvector>
Tfactors<Tvector> factors_of(Tvector& scale, Tvector& translate) {
  return {scale, translate};
}

}  // namespace

template <class Self, class Visit>
void Tscaling::visit_record(Self& self, bool flag_ends_line, Visit visit) {
  visit(self.data_scaled);
  if (flag_ends_line) visit(line_end);
  if (self.data_scaled) visit(factors_of(self.scale, self.translate));
}

void Tscaling::write_to_file(FILE* fp, bool flag_ends_line) const {
  visit_record(*this, flag_ends_line, Trecord_writer{fp});
}

void Tscaling::read_from_file(FILE* fp, bool flag_ends_line) {
  *this = {};
  visit_record(*this, flag_ends_line, Trecord_reader{fp});
}

}  // namespace nimbar
