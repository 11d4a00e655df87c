#pragma once

#include <memory>

#include "foundation/data/dataset.h"
#include "prediction/scaling.h"

namespace nimbar {

// The samples that a model is trained on, with the scaling that has made them. It also remembers the samples as they
// came, so another scaling takes the place of the present one and is never applied on top of it. Copies share all
// samples, which never change.
class Ttraining_data {
 public:
  Ttraining_data() = default;
  // From samples that have passed through the given scaling.
  explicit Ttraining_data(Tdataset data, const Tscaling& applied = {});

  const Tdataset& samples() const { return *scaled; }
  const Tscaling& scaling() const { return scaling_; }
  unsigned dim() const { return dim_; }

  // All three refuse samples that are not finite, or too large for their distances to be finite.
  void check_values() const;
  Ttraining_data scaled_by(const Tscaling& new_scaling) const;
  Ttraining_data scaled_onto_unit_cube() const;

  // Whether samples and scaling agree, so that a model trained on one of the two is valid for the other. These are the
  // data as a file gave them, the others those in memory.
  bool is_same_as(const Ttraining_data& other) const;

  // All values must be finite. A dense sample names its coordinates by their positions alone, so it must have as many
  // as dense training samples.
  void check_test_set(const Tdataset& test_set) const;

 private:
  Tdataset unscaled() const;
  Ttraining_data with_scaling(const Tscaling& new_scaling, const Tdataset& unscaled_samples) const;

  std::shared_ptr<const Tdataset> source = std::make_shared<Tdataset>();
  Tscaling source_scaling;  // the samples of a full solution file come scaled
  std::shared_ptr<const Tdataset> scaled = source;
  Tscaling scaling_;
  unsigned dim_ = 0;
};

}  // namespace nimbar
