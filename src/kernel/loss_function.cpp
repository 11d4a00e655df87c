/*
 * Keeps the settings of a loss function consistent: each setter stores its values first and then
 * checks the whole, and a combination that does not fit ends the program.
 */
#include "kernel/loss_function.h"

#include "foundation/console.h"

namespace nimbar {

// Replaces the copied clipping value; the setter also checks the copied weights and labels.
Tloss_function::Tloss_function(const Tloss_control& control) : settings(control) { set_clipp_value(no_clipping); }

void Tloss_function::check_integrity() const {
  // Two weights of exactly 1 count as unweighted, so any type accepts them.
  const bool weighted = settings.neg_weight != 1.0 || settings.pos_weight != 1.0;

  if (weighted && forbids_weights(settings.type))
    flush_exit(ERROR_DATA_STRUCTURE, settings.type == LEAST_SQUARES_LOSS
                                         ? "Unweighted least squares loss does not allow weights."
                                         : "Multi-class loss does not allow weights.");
  if (settings.pos_label == settings.neg_label)
    flush_exit(ERROR_DATA_STRUCTURE, "Binary classification loss needs two destinct labels.");
}

void Tloss_function::set_weights(double neg_weight, double pos_weight) {
  settings.neg_weight = neg_weight;
  settings.pos_weight = pos_weight;
  check_integrity();
}

void Tloss_function::set_clipp_value(double clipp_value) {
  settings.clipp_value = clipp_value;
  check_integrity();
}

void Tloss_function::exit_on_unknown_type() {
  flush_exit(ERROR_UNSPECIFIED, "Specified loss function does not exist.");
}

}  // namespace nimbar
