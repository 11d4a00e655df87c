#pragma once

#include <algorithm>
#include <cmath>

#include "kernel/settings/loss_control.h"

namespace nimbar {

// The loss of one prediction; training, validation and test errors are its means. Construction and every change check
// that the weights and labels fit the type. All threads may evaluate at once.
class Tloss_function {
 public:
  Tloss_function() = default;
  // Does not clip, whatever the control asks for.
  explicit Tloss_function(const Tloss_control& control);

  void check_integrity() const;
  void set_weights(double neg_weight, double pos_weight);
  // A positive value bounds the predictions for every loss but the hinge loss.
  void set_clipp_value(double clipp_value);
  unsigned get_type() const { return settings.type; }

  double evaluate(double label, double prediction) const {
    const double bounded = clipped(prediction, settings.clipp_value);
    const double residual = label - bounded;

    switch (settings.type) {
      case CLASSIFICATION_LOSS:
        return classification_loss(label, bounded);
      case MULTI_CLASS_LOSS:
        return std::abs(residual) < 0.5 ? 0.0 : 1.0;
      case LEAST_SQUARES_LOSS:
        return residual * residual;
      case WEIGHTED_LEAST_SQUARES_LOSS:
        return weight_of(residual >= 0.0) * (residual * residual);
      case PINBALL_LOSS:
        return weight_of(residual >= 0.0) * std::abs(residual);
      case HINGE_LOSS:
        return std::max(1.0 - label * prediction, 0.0);
      case TEMPLATE_LOSS:
        return 0.0;
      default:
        exit_on_unknown_type();
    }
  }

 private:
  double weight_of(bool positive) const { return positive ? settings.pos_weight : settings.neg_weight; }

  // Positive on the side of `pos_label`, 0 half-way between the labels. The labels are added first, so that for -1 and
  // +1 the smallest prediction keeps its sign.
  double side_of(double value) const {
    const double from_middle = 2.0 * value - (settings.pos_label + settings.neg_label);
    return settings.pos_label > settings.neg_label ? from_middle : -from_middle;
  }

  double classification_loss(double label, double prediction) const {
    const double predicted_class = side_of(prediction) >= 0.0 ? 1.0 : -1.0;
    return side_of(label) * predicted_class <= 0.0 ? weight_of(label == settings.pos_label) : 0.0;
  }

  [[noreturn]] static void exit_on_unknown_type();

  Tloss_control settings;
};

}  // namespace nimbar
