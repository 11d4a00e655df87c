#pragma once

#include <algorithm>
#include <cfloat>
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

// What an option can ask of the validation of a run: a bound, which clips only if it is positive, or the largest label.
inline bool is_validation_clipping(double value) { return value >= clip_at_largest_label && value <= DBL_MAX; }
// What an option can ask of a solver: the largest label, no clipping, or a positive bound.
inline bool is_solver_clipping(double value) {
  return value == clip_at_largest_label || (value >= no_clipping && value <= DBL_MAX);
}

// Only a positive bound clips.
inline double clipped(double prediction, double bound) {
  return bound > 0.0 ? std::clamp(prediction, -bound, bound) : prediction;
}

// The losses whose errors can be weighed, and which an option can give weights.
inline bool takes_weights(unsigned loss) {
  return loss == CLASSIFICATION_LOSS || loss == WEIGHTED_LEAST_SQUARES_LOSS || loss == PINBALL_LOSS;
}
// The losses whose evaluation refuses any weights but 1 and 1. The others ignore the weights that they do not use,
// which an option for another loss may have left.
inline bool forbids_weights(unsigned loss) { return loss == MULTI_CLASS_LOSS || loss == LEAST_SQUARES_LOSS; }
// Training never measures its errors by the multi-class loss.
inline bool is_training_loss(unsigned loss) { return loss <= TEMPLATE_LOSS && loss != MULTI_CLASS_LOSS; }

// The weights of the two classes that an option or a grid can give: finite and not negative, and not both 0.
inline bool are_class_weights(double neg_weight, double pos_weight) {
  const auto is_weight = [](double weight) { return weight >= 0.0 && weight <= DBL_MAX; };
  return is_weight(neg_weight) && is_weight(pos_weight) && (neg_weight > 0.0 || pos_weight > 0.0);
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
  // A selection from files computes again from these settings what the training run computed from them.
  static constexpr Tnumber_form number_form = exact_form;
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

  // A known loss, with weights that it can use.
  bool is_sound() const {
    const bool weights =
        forbids_weights(type) ? neg_weight == 1.0 && pos_weight == 1.0 : are_class_weights(neg_weight, pos_weight);
    return type <= TEMPLATE_LOSS && weights;
  }
};

}  // namespace nimbar
