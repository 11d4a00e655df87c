#pragma once

#include <span>
#include <vector>

#include "kernel/records/svm_decision_function.h"
#include "prediction/vote_control.h"

namespace nimbar {

// A fold without training samples leaves the zero function, and no validation error.
bool is_trained(const Tsvm_decision_function& function);

// The validation error by which a vote judges a fold.
double error_in_vote(const Tsvm_decision_function& function, const Tvote_control& vote_control);

// The weights of the folds in the vote of their cell. They add up to 1, or are all 0 if no fold was trained.
std::vector<double> fold_weights(std::span<const Tsvm_decision_function> folds, unsigned cell_size,
                                 const Tvote_control& vote_control);

}  // namespace nimbar
