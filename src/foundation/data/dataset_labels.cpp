#include <algorithm>
#include <map>
#include <set>

#include "foundation/console.h"
#include "foundation/data/categorial.h"
#include "foundation/data/dataset.h"

namespace nimbar {

namespace {

bool has_class_label(const Tsample& sample) { return sample.labeled && is_integral(sample.label); }

}  // namespace

std::vector<double> Tdataset::get_labels() const {
  std::vector<double> labels(size());
  std::ranges::transform(samples, labels.begin(), &Tsample::label);
  return labels;
}

std::vector<int> Tdataset::class_labels() const {
  std::set<int> labels;
  for (const Tsample* sample : samples) {
    if (!has_class_label(*sample)) return {};
    labels.insert(static_cast<int>(sample->label));
  }
  return {labels.begin(), labels.end()};
}

bool Tdataset::is_classification_data() const {
  return std::ranges::all_of(samples, [](const auto& sample) { return has_class_label(*sample); });
}

bool Tdataset::is_unsupervised_data() const { return !std::ranges::all_of(samples, &Tsample::labeled); }

Tsubset_info Tdataset::create_subset_info_with_label(double label) const {
  Tsubset_info positions;
  for (unsigned i = 0; i < size(); i++)
    if (samples[i]->label == label) positions.push_back(i);
  return positions;
}

void Tdataset::change_labels(double old_label, double new_label) {
  for (const auto& sample : samples)
    if (sample->label == old_label) sample->label = new_label;
}

void Tdataset::set_label_of_sample(unsigned i, double label) {
  check_position(i);
  samples[i]->label = label;
}

void Tdataset::store_original_labels() {
  if (const std::optional<Tlabel_triple> labels = find_binary_labels())
    original_labels = *labels;
  else if (is_classification_data())
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to store true binary classification labels for dataset, which has more than two labels.");
  else
    flush_exit(ERROR_DATA_MISMATCH,
               "Trying to store true classification labels for dataset, which is not of classification type.");
}

// Nothing unless this is classification data with at most two labels. Of equally frequent labels the smaller one wins.
std::optional<Tlabel_triple> Tdataset::find_binary_labels() const {
  if (empty()) return Tlabel_triple{};

  std::map<int, unsigned> counts;
  for (const auto& sample : samples) {
    if (!has_class_label(*sample)) return std::nullopt;
    counts[static_cast<int>(sample->label)]++;
    if (counts.size() > 2) return std::nullopt;
  }

  const auto [smaller, smaller_count] = *counts.begin();
  const auto [larger, larger_count] = *counts.rbegin();
  return Tlabel_triple({smaller, larger}, larger_count > smaller_count ? larger : smaller);
}

}  // namespace nimbar
