#pragma once

namespace nimbar {

enum VOTE_SCENARIOS : unsigned {
  VOTE_CLASSIFICATION,  // the signs of the values vote for a label
  VOTE_REGRESSION,      // the bare values are averaged
  VOTE_NPL,             // as classification, but folds are weighted by their errors on the class other than `npl_class`
  VOTE_SCENARIOS_MAX
};

// How the decision functions of the folds are combined into one prediction.
struct Tvote_control {
  bool weighted = true;                   // by the validation errors; otherwise all folds count alike
  bool use_weights_from_training = true;  // test errors take their class weights from the decision functions
  unsigned scenario = VOTE_CLASSIFICATION;
  int npl_class = 1;  // the label whose false alarms are constrained

  bool operator==(const Tvote_control& other) const = default;
};

}  // namespace nimbar
