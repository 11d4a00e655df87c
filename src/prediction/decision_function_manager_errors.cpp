// The test errors of a run. Samples without a label add no loss, but count in the size of the test set.

#include <algorithm>
#include <tuple>
#include <utility>

#include "cross_validation/grid.h"
#include "foundation/console.h"
#include "foundation/large_vector.h"
#include "kernel/loss_function.h"
#include "prediction/decision_function_manager.h"
#include "prediction/fold_weights.h"

namespace nimbar {

namespace {

// With nothing added, the mean is 0.0 and not a division by zero, so a class that does not occur
// in the test set is reported with error 0. Comparisons are added as 0 or 1, which makes the mean
// an error rate.
class Tmean {
 public:
  void add(double value) {
    sum += value;
    count_++;
  }
  unsigned count() const { return count_; }
  double value() const { return count_ == 0 ? 0.0 : sum / count_; }

 private:
  double sum = 0.0;
  unsigned count_ = 0;
};

std::vector<int> required_classes_of(const Tdataset& test_data, const char* purpose) {
  std::vector<int> labels = test_data.class_labels();
  if (labels.empty() && !test_data.empty())
    flush_exit(ERROR_DATA_MISMATCH, "Trying to do %s classification for test data that is not of classification type.",
               purpose);
  return labels;
}

void check_NPL_labels(const Tdataset& test_data) {
  const std::vector<int> labels = required_classes_of(test_data, "NPL");
  // The lists are compared element by element, so the order counts: -1 alone passes, and so does
  // -1 followed by 1, but 1 alone exits.
  if (labels != std::vector{-1} && labels != std::vector{-1, 1})
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to do NPL classification for test data that does not have labels equal to +-1.");
}

void check_binary_labels(const Tdataset& test_data, std::span<const int> training_labels) {
  const std::vector<int> labels = required_classes_of(test_data, "binary");
  if (labels.size() > 2)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to do binary classification for test data that is of multi-class type.");
  // std::ranges::includes needs both lists in ascending order. The test labels may be a subset:
  // with training labels -1 and 1, a test set that has only 1 passes, while one with 1 and 2
  // exits.
  if (!std::ranges::includes(training_labels.first(std::min<std::size_t>(training_labels.size(), 2)), labels))
    flush_exit(ERROR_DATA_MISMATCH, "Binary classification labels of train and test file do not match.");
}

// The negative and the positive label. If there is only one class, the other is made up at the distance of -1 from +1.
std::pair<double, double> two_classes_of(std::span<const int> labels) {
  // The list must have at least one label. A lone 3 gives the pair 1 and 3, and a lone 0 gives 0
  // and 2, where the given label becomes the negative one.
  const double first = labels[0];
  if (labels.size() > 1) return {first, labels[1]};
  return first > 0.0 ? std::pair(first - 2.0, first) : std::pair(first, first + 2.0);
}

}  // namespace

// The errors of one run, with one record per slot of the predictions. The constructor collects the
// labelled samples once, and the methods for the three kinds of tasks go through them slot by
// slot. The object keeps a reference to the manager and reads its predictions and ties in place,
// so both must stay as they are while it is in use.
class Tdecision_function_manager::Ttest_errors {
 public:
  Ttest_errors(const Tdecision_function_manager& owner, bool weights_from_training)
      : manager(owner), use_weights_from_training(weights_from_training) {
    samples.reserve(size);
    for (unsigned i = 0; i < size; i++) {
      const Tsample& sample = manager.test_set[i];
      // The product is taken as std::size_t, since samples times slots can exceed unsigned. With 4
      // slots, sample 2 starts at entry 8, and its slot 3 is entry 11.
      if (sample.labeled) samples.push_back({on_scale_of_predictions(sample.label), std::size_t{i} * slots});
    }
  }

  std::vector<Tsvm_train_val_info> of_multi_class_tasks(Tloss_control loss) const {
    loss.type = MULTI_CLASS_LOSS;
    const bool is_AvA = manager.working_set_type() == MULTI_CLASS_ALL_VS_ALL;

    std::vector<Tsvm_train_val_info> errors(slots);
    errors[0].val_error = compute_error_for_task(0, loss);
    // Task t has its error in slot t + 1, because slot 0 belongs to the combined prediction. The
    // task errors count wrong decisions and do not use the loss.
    for (unsigned task = 0; task < division.number_of_tasks(); task++)
      errors[task + 1].val_error = is_AvA ? compute_AvA_error_for_task(task) : compute_OvA_error_for_task(task);
    return errors;
  }

  std::vector<Tsvm_train_val_info> of_NPL_tasks(const Tloss_control& loss) const {
    std::vector<Tsvm_train_val_info> errors(slots);
    for (unsigned slot = 0; slot < slots; slot++)
      errors[slot] = compute_NPL_error_for_task(loss, slot, manager.vote_control.npl_class);
    return errors;
  }

  std::vector<Tsvm_train_val_info> of_plain_tasks(Tloss_control loss) const {
    std::vector<Tsvm_train_val_info> errors(slots);
    if (loss.type == CLASSIFICATION_LOSS) {
      std::tie(loss.neg_label, loss.pos_label) =
          changes_labels ? std::pair(-1.0, 1.0) : two_classes_of(manager.training_labels);
      // This loop must come before the next one: it assigns whole records and would overwrite the
      // val_error that is filled in there. Both loops use the two labels set above.
      for (unsigned slot = 0; slot < slots; slot++) errors[slot] = compute_two_class_error_for_task(loss, slot);
    }
    for (unsigned slot = 0; slot < slots; slot++) errors[slot].val_error = compute_error_for_task(slot, loss);
    return errors;
  }

 private:
  struct Tlabelled_sample {
    double label;
    std::size_t first_entry;  // of its predictions and ties
  };

  // Whether the predictions are bare values of tasks that were trained on -1 and +1 instead of their own two labels.
  // The test labels must then be changed in the same way.
  bool predicts_on_changed_labels() const {
    const Tworking_set_control& control = division.get_working_set_control();
    return manager.vote_control.scenario == VOTE_REGRESSION && control.classification && !control.is_multi_class() &&
           !manager.training_labels.empty() && manager.training_labels != std::vector{-1, 1};
  }

  // With training labels 1 and 2, a test label 1 becomes -1 and 2 becomes 1. Every label but the
  // first becomes 1, so an unknown one is not noticed here; check_binary_labels is what turns it
  // away.
  double on_scale_of_predictions(double label) const {
    if (!changes_labels) return label;
    return label == manager.training_labels[0] ? -1.0 : 1.0;
  }

  double prediction(const Tlabelled_sample& sample, unsigned slot) const {
    return manager.predictions[sample.first_entry + slot];
  }

  // Searches cell by cell and stops at the first hit. If no function of the task is trained, the
  // first one of cell 0 is returned, so the caller need not handle a missing result.
  const Tsvm_decision_function& first_trained_function_of(unsigned task) const {
    for (unsigned cell = 0; cell < division.number_of_cells(task); cell++)
      for (const Tsvm_decision_function& function : manager.functions_of(task, cell))
        if (is_trained(function)) return function;
    return manager.functions_of(task, 0).front();
  }

  double compute_error_for_task(unsigned slot, Tloss_control loss) const {
    // The loss is a copy, so these weights do not carry over to the next slot. Taking off
    // slot_of(0) leads from slot to task: if it is 1, slot 3 is task 2. Slot 0 is handled apart
    // because the unsigned difference would wrap around.
    if (use_weights_from_training) {
      // The combined slot has the class weights of task 0.
      const Tsvm_decision_function& function = first_trained_function_of(slot == 0 ? 0 : slot - manager.slot_of(0));
      loss.neg_weight = function.neg_weight;
      loss.pos_weight = function.pos_weight;
    }

    const Tloss_function loss_function(loss);
    double sum = 0.0;
    for (const Tlabelled_sample& sample : samples)
      sum += loss_function.evaluate(sample.label, prediction(sample, slot));
    return sum / size;
  }

  // Over the test samples of the task's two classes.
  double compute_AvA_error_for_task(unsigned task) const {
    const Ttask_labels& labels = manager.task_labels[task];
    // Samples of other classes are left out of the divisor too, so this rate is relative to the
    // two classes, while the OvA rate is relative to the whole test set.
    Tmean error;
    for (const Tlabelled_sample& sample : samples)
      if (sample.label == labels.negative || sample.label == labels.positive)
        error.add(manager.label_of_prediction(task, prediction(sample, task + 1)) != sample.label);
    return error.value();
  }

  double compute_OvA_error_for_task(unsigned task) const {
    const double own_label = manager.label_of_OvA_task(task);
    double errors = 0.0;
    for (const Tlabelled_sample& sample : samples) {
      const double value = prediction(sample, task + 1);
      // A value of exactly 0 counts as a decision for the other classes: it is an error on a
      // sample of the task's own class and none on the rest.
      errors += sample.label == own_label ? value <= 0.0 : value > 0.0;
    }
    return errors / size;
  }

  // The error on the class that is to be detected. That on the NPL class is the false-alarm rate.
  Tsvm_train_val_info compute_NPL_error_for_task(const Tloss_control& loss, unsigned slot, int npl_class) const {
    Tsvm_train_val_info errors = compute_two_class_error_for_task(loss, slot);
    errors.val_error = detection_error(errors, npl_class);
    return errors;
  }

  // Sets the classification loss itself, as of_NPL_tasks passes on whatever loss type it was
  // given. A label other than pos_label is treated as neg_label. val_error is left for the callers
  // to fill in.
  Tsvm_train_val_info compute_two_class_error_for_task(Tloss_control loss, unsigned slot) const {
    loss.type = CLASSIFICATION_LOSS;
    const Tloss_function loss_function(loss);
    Tmean on_positives, on_negatives, on_ties;
    for (const Tlabelled_sample& sample : samples) {
      const bool positive = sample.label == loss.pos_label;
      const double value = loss_function.evaluate(positive ? loss.pos_label : loss.neg_label, prediction(sample, slot));
      (positive ? on_positives : on_negatives).add(value);
      if (manager.ties[sample.first_entry + slot]) on_ties.add(value);
    }

    // Ties are marked only by votes on labels, so under VOTE_REGRESSION there is no message.
    if (on_ties.count() > 0)
      flush_info(1, "There are %d ties (%2.2f%%) for task %d. The error rate on the ties is %1.4f.", on_ties.count(),
                 100.0 * on_ties.count() / size, slot, on_ties.value());

    Tsvm_train_val_info errors;
    errors.pos_val_error = on_positives.value();
    errors.neg_val_error = on_negatives.value();
    return errors;
  }

  // Members are initialized in the order of declaration, which must be kept: the ones below read
  // manager, and predicts_on_changed_labels also reads division. The constructor body then needs
  // size, slots and changes_labels to fill samples.
  const Tdecision_function_manager& manager;
  const Tworking_set_manager& division = manager.working_set_manager;
  const unsigned size = manager.test_set.size();
  const unsigned slots = manager.number_of_all_tasks();
  const bool use_weights_from_training;
  const bool changes_labels = predicts_on_changed_labels();
  Tlarge_vector<Tlabelled_sample> samples;
};

// The first match decides: a multi-class working set needs class labels whatever the scenario, NPL
// goes before the loss type, and with other losses the labels are not looked at.
void Tdecision_function_manager::check_test_labels(const Tdataset& test_data, unsigned scenario,
                                                   const Tloss_control& loss) const {
  if (working_set_manager.get_working_set_control().is_multi_class())
    required_classes_of(test_data, "multi-class");
  else if (scenario == VOTE_NPL)
    check_NPL_labels(test_data);
  else if (loss.type == CLASSIFICATION_LOSS)
    check_binary_labels(test_data, training_labels);
}

std::vector<Tsvm_train_val_info> Tdecision_function_manager::compute_errors(const Tloss_control& loss,
                                                                            bool use_weights_from_training) const {
  // Without predictions the label check is skipped, so that the user is told about the missing
  // predictions and not about labels.
  if (!predictions.empty()) check_test_labels(test_set, vote_control.scenario, loss);
  return compute_errors_of_chunk(loss, use_weights_from_training);
}

std::vector<Tsvm_train_val_info> Tdecision_function_manager::compute_errors_of_chunk(
    const Tloss_control& loss, bool use_weights_from_training) const {
  if (predictions.empty()) flush_exit(ERROR_DATA_STRUCTURE, "Trying to compute errors without having made predictions");

  const Ttest_errors errors(*this, use_weights_from_training);
  if (working_set_manager.get_working_set_control().is_multi_class()) return errors.of_multi_class_tasks(loss);
  return vote_control.scenario == VOTE_NPL ? errors.of_NPL_tasks(loss) : errors.of_plain_tasks(loss);
}

}  // namespace nimbar
