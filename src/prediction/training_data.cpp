/*
 * Holds the training samples as they were given, together with the scaling already in them, and a
 * scaled version for training. A new scaling is reached by undoing the first one on the source and
 * applying the new one, so rounding errors do not build up over repeated runs. Copies share their
 * samples through pointers; rescaling returns a new object with its own scaled samples and leaves
 * the old one as it was. Values are checked on the way, before a rescaled object is returned.
 */
#include "prediction/training_data.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/console.h"
#include "foundation/finite.h"

namespace nimbar {

namespace {

void check_finite(const Tdataset& data, const char* purpose) {
  for (unsigned i = 0; i < data.size(); i++)
    if (!std::isfinite(data[i].label) || !all_finite(data[i].stored_values()))
      flush_exit(ERROR_DATA_MISMATCH, "%s sample %d has a label or a coordinate that is NaN or infinite.", purpose, i);
}

// Compares values, whether stored dense or sparse: a full solution file turns sparse samples into dense ones.
bool is_same_sample(const Tsample& x, const Tsample& y) {
  bool same = x.label == y.label;
  // Both directions are needed, since each covers only the coordinates stored on its side. With 5
  // at coordinate 1 in both samples and 7 at coordinate 2 only in y, the first pass finds no
  // difference and the second does.
  x.for_each_stored([&](unsigned j, double value) { same = same && y.coord(j) == value; });
  y.for_each_stored([&](unsigned j, double value) { same = same && x.coord(j) == value; });
  return same;
}

}  // namespace

// The dimension is read from the source because `data` has been moved from by then.
Ttraining_data::Ttraining_data(Tdataset data, const Tscaling& applied)
    : source(std::make_shared<Tdataset>(std::move(data))),
      source_scaling(applied),
      scaling_(applied),
      dim_(source->dim()) {
  applied.check_dimension(dim_);
}

void Ttraining_data::check_values() const {
  // A squared distance is at most four times the larger squared norm. A value that is not finite shows in the norm too.
  for (unsigned i = 0; i < scaled->size(); i++) {
    // The factor 4 can overflow where the norm does not: a single coordinate of 1e154 has the
    // squared norm 1e308, and 4e308 is infinite.
    if (std::isfinite(4.0 * samples()[i].squared_norm()) && std::isfinite(samples()[i].label)) continue;
    // Names the first sample with a NaN or infinite value, if there is one. Otherwise the values
    // are finite and merely too large, which the next message says.
    check_finite(samples(), "Training");
    flush_exit(ERROR_DATA_MISMATCH, "Training sample %d is too large to compute its distances from others.", i);
  }
}

Ttraining_data Ttraining_data::scaled_by(const Tscaling& new_scaling) const {
  new_scaling.check_dimension(dim_);
  // An unchanged scaling needs no new samples. The result then shares them with this object, which
  // also lets is_same_as() answer without comparing them.
  if (!new_scaling.is_same_as(scaling_)) return with_scaling(new_scaling, unscaled());
  check_values();
  return *this;
}

Ttraining_data Ttraining_data::scaled_onto_unit_cube() const {
  const Tdataset unscaled_samples = unscaled();
  return with_scaling(Tscaling::onto_unit_cube(unscaled_samples), unscaled_samples);
}

Tdataset Ttraining_data::unscaled() const {
  // Undoing a scaling can itself produce values that are not finite, so the result is checked
  // before a scaling is derived from it.
  Tdataset unscaled_samples = source_scaling.undo(*source);
  check_finite(unscaled_samples, "Training");
  return unscaled_samples;
}

Ttraining_data Ttraining_data::with_scaling(const Tscaling& new_scaling, const Tdataset& unscaled_samples) const {
  // Copies pointers, not samples. Only the scaling and the pointer to the scaled samples are
  // replaced in the copy.
  Ttraining_data result = *this;
  result.scaling_ = new_scaling;
  result.scaled = std::make_shared<Tdataset>(new_scaling.apply(unscaled_samples));
  result.check_values();
  return result;
}

bool Ttraining_data::is_same_as(const Ttraining_data& other) const {
  if (dim_ != other.dim_ || scaled->size() != other.scaled->size() || !scaling_.is_same_as(other.scaling_))
    return false;
  // Shared samples are equal without a look at them. Otherwise they are compared in order, so the
  // same samples in another order count as different.
  if (scaled == other.scaled) return true;
  for (unsigned i = 0; i < scaled->size(); i++)
    if (!is_same_sample(samples()[i], other.samples()[i])) return false;
  return true;
}

void Ttraining_data::check_test_set(const Tdataset& test_set) const {
  check_finite(test_set, "Test");
  // Dimensions are compared only between dense samples, and the first training sample decides for
  // the training data. With training data of dimension 5, a dense test sample of dimension 4 is
  // refused, while a sparse one passes.
  if (source->empty() || !(*source)[0].is_dense()) return;
  for (unsigned i = 0; i < test_set.size(); i++)
    if (test_set[i].is_dense() && test_set[i].dim() != dim_)
      flush_exit(ERROR_DATA_MISMATCH, "Test sample %d has dimension %d, but the training data have dimension %d.", i,
                 test_set[i].dim(), dim_);
}

}  // namespace nimbar
