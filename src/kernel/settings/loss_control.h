#pragma once

#include <algorithm>
#include <cstdio>

#include "foundation/io/text_record.h"

namespace nimbar {

enum LOSS_TYPES : unsigned {
  CLASSIFICATION_LOSS,
  MULTI_CLASS_LOSS,
  LEAST_SQUARES_LOSS,
  WEIGHTED_LEAST_SQUARES_LOSS,
  PINBALL_LOSS,
  HINGE_LOSS,
  TEMPLATE_LOSS  // always 0: the place for a loss of one's own
};

// Settings ask for clipping with one of these, or with a positive bound.
inline constexpr double clip_at_largest_label = -1.0;
inline constexpr double no_clipping = 0.0;

// Only a positive bound clips.
inline double clipped(double prediction, double bound) {
  return bound > 0.0 ? std::clamp(prediction, -bound, bound) : prediction;
}

struct Tloss_control {
  unsigned type = CLASSIFICATION_LOSS;
  double clipp_value = clip_at_largest_label;
  // Of the two classes, or of negative and positive residuals.
  double neg_weight = 1.0;
  double pos_weight = 1.0;
  double pos_label = 1.0;
  double neg_label = -1.0;

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.type, self.neg_weight, self.pos_weight, line_end);
  }
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }
  void read_from_file(FILE* fp) { visit_record(*this, Trecord_reader{fp}); }
};

}  // namespace nimbar
