/*
 * Gives every sample of a data set a fold number and cuts training and validation sets out of that
 * assignment. The constructor marks all samples as left over, then one create function, picked by
 * the kind of the settings, overwrites the numbers of the samples that take part. Position i of
 * `fold_affiliation` belongs to sample i of `dataset`, so the two have to change together. Sizes
 * and sets are computed from these numbers on each call, and `validates_on_left_overs` decides
 * whether a fold trains on its own samples or on the others.
 */
#include "cross_validation/fold_manager.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/console.h"
#include "foundation/data/dataset_info.h"
#include "foundation/random.h"

namespace nimbar {

namespace {

// Two labels are an upper bound: a set with a single label passes, and create_folds_subset then
// draws from that class alone.
void check_for_labels_plus_minus_one(const Tdataset_info& info) {
  if (info.label_list.size() > 2)
    flush_exit(ERROR_DATA_MISMATCH,
               "Dataset has more than 2 labels, which is not allowed in\nTfold_manager::create_folds_subset(...).");
  if (info.kind != CLASSIFICATION_DATA)
    flush_exit(ERROR_DATA_MISMATCH,
               "Dataset is not of binary classication type, which is needed in\n"
               "Tfold_manager::create_folds_subset(...).");
  if (!std::ranges::all_of(info.label_list, [](int label) { return label == -1 || label == 1; }))
    flush_exit(ERROR_DATA_MISMATCH,
               "Dataset does not have labels +-1, which is needed in\nTfold_manager::create_folds_subset(...).");
}

template <class Twanted>
Tsubset_info positions_of(const std::vector<unsigned>& fold_numbers, Twanted wanted) {
  Tsubset_info positions;
  for (unsigned i = 0; i < fold_numbers.size(); i++)
    if (wanted(fold_numbers[i])) positions.push_back(i);
  return positions;
}

}  // namespace

Tfold_manager::Tfold_manager(const Tfold_control& control, const Tdataset& data)
    : dataset(data), fold_control(control.as_applied()), fold_affiliation(data.size(), control.left_over_fold()) {
  if (!fold_control.has_valid_sizes())
    flush_exit(ERROR_DATA_MISMATCH, "Cannot create %u folds from a fraction %g of the samples.", folds(),
               fold_control.train_fraction);

  switch (fold_control.kind) {
    case BLOCKS:
      create_folds_block();
      break;
    case ALTERNATING:
      create_folds_alternating();
      break;
    case RANDOM:
      create_folds_random();
      break;
    case STRATIFIED:
      create_folds_stratified_random();
      break;
    case RANDOM_SUBSET:
      create_folds_subset(fold_control.neg_fraction);
      break;
    default:
      flush_exit(ERROR_DATA_MISMATCH, "Error assigning folds for fold type %d", fold_control.kind);
  }
}

Tfold_manager::~Tfold_manager() { flush_info(5, "\nDestroying an object of type Tfold_manager of size %d.", size()); }

void Tfold_manager::clear() {
  dataset.clear();
  fold_affiliation.clear();
}

void Tfold_manager::load_dataset(const Tdataset& data) {
  dataset = data;
  // The number 0 is no fold, so sizes_of_filled_folds() skips these samples until trivialize()
  // renumbers them.
  fold_affiliation.assign(data.size(), 0);
}

void Tfold_manager::trivialize() {
  if (empty()) flush_exit(ERROR_DATA_STRUCTURE, "Trying to trivialize an empty Tfold_manager.");
  // A single fold makes `validates_on_left_overs` true, so get_train_set_info(1) returns every
  // position.
  fold_control.kind = BLOCKS;
  fold_control.number_of_folds = 1;
  fold_control.train_fraction = 1.0;
  std::ranges::fill(fold_affiliation, 1);
}

void Tfold_manager::create_folds_block() {
  // Rounding up keeps the numbers within folds(): with a train fraction of 1, 10 samples in 3
  // folds give blocks of 4 and fold sizes 4, 4 and 2. Small sets can leave the last folds empty,
  // as 5 samples in 4 folds make blocks of 2 and fill three.
  const auto block_size = static_cast<unsigned>(std::ceil(size() * fold_control.train_fraction / folds()));
  for (unsigned i = 0; i < share_in_folds(size()); i++) fold_affiliation[i] = i / block_size + 1;
}

void Tfold_manager::create_folds_alternating() {
  for (unsigned i = 0; i < share_in_folds(size()); i++) fold_affiliation[i] = i % folds() + 1;
}

void Tfold_manager::create_folds_random() {
  // Samples behind the dealt part of the permutation keep the left-over number.
  deal(random_permutation(size(), fold_control.random_seed, 0), share_in_folds(size()));
}

void Tfold_manager::create_folds_stratified_random() {
  if (!dataset.is_classification_data())
    flush_exit(ERROR_DATA_MISMATCH, "Stratified folds can only be created for classification data.");

  std::map<double, Tsubset_info> classes;
  for (unsigned i = 0; i < size(); i++) classes[dataset[i].label].push_back(i);
  // Dealing starts again at fold 1 for each class, so the surplus gathers in the low folds: two
  // classes of 4 samples, dealt in full to 3 folds, give sizes 4, 2 and 2.
  for (const auto& [label, members] : classes) deal_randomly(members, share_in_folds(members.size()), 0);
}

// A partition may leave a cell with one class only. The missing class is then not asked for.
void Tfold_manager::create_folds_subset(double neg_fraction) {
  check_for_labels_plus_minus_one(Tdataset_info(dataset));
  // Written as a negation so that NaN is refused too.
  if (!(neg_fraction >= 0.0 && neg_fraction <= 1.0))
    flush_exit(ERROR_DATA_MISMATCH, "Cannot create folds with a fraction %g of negative samples.", neg_fraction);

  const auto draw = [&](double label, double fraction, unsigned seed_offset, const char* label_name, const char* end) {
    const Tsubset_info members = dataset.create_subset_info_with_label(label);
    if (members.empty()) return;
    // Rounded down per class: 100 samples with a train fraction of 0.5 and a negative fraction of
    // 0.25 need 12 negative and 37 positive ones, which is 49 rather than 50.
    const auto needed = static_cast<unsigned>(fraction * fold_control.train_fraction * size());
    if (members.size() < needed)
      flush_exit(ERROR_DATA_MISMATCH,
                 "%d samples with %s label needed to create the requested folds,\n"
                 "but only %zu such samples are available%s",
                 needed, label_name, members.size(), end);
    deal_randomly(members, needed, seed_offset);
  };
  draw(-1.0, neg_fraction, 0, "negative", ".");
  draw(1.0, 1.0 - neg_fraction, 1, "positive", "");
}

unsigned Tfold_manager::share_in_folds(unsigned samples) const {
  // The cast truncates, so 10 samples with a fraction of 0.25 give 2. A fraction of at most 1
  // keeps the result within `samples`, which the callers rely on when they index.
  return static_cast<unsigned>(samples * fold_control.train_fraction);
}

// The first `count` of the positions go to the folds in turn.
void Tfold_manager::deal(const Tsubset_info& positions, unsigned count) {
  // With 5 positions and 3 folds the numbers are 1, 2, 3, 1, 2. `count` must not exceed the number
  // of positions.
  for (unsigned i = 0; i < count; i++) fold_affiliation[positions[i]] = i % folds() + 1;
}

void Tfold_manager::deal_randomly(const Tsubset_info& positions, unsigned count, unsigned seed_offset) {
  deal(random_subset(positions, count, fold_control.random_seed, seed_offset), count);
}

unsigned Tfold_manager::fold_size(unsigned fold) const { return std::ranges::count(fold_affiliation, fold); }

// Counts in a map, since the settings may ask for far more folds than there are samples.
std::vector<unsigned> Tfold_manager::sizes_of_filled_folds() const {
  // Numbers outside 1 to folds() are skipped and empty folds get no entry, so the result can be
  // shorter than folds().
  std::map<unsigned, unsigned> size_of_fold;
  for (const unsigned fold : fold_affiliation)
    if (fold >= 1 && fold <= folds()) size_of_fold[fold]++;

  std::vector<unsigned> sizes;
  for (const auto& [fold, samples] : size_of_fold) sizes.push_back(samples);
  return sizes;
}

unsigned Tfold_manager::min_fold_size() const {
  const std::vector<unsigned> sizes = sizes_of_filled_folds();
  return sizes.size() < folds() ? 0 : std::ranges::min(sizes);
}

unsigned Tfold_manager::max_fold_size() const {
  const std::vector<unsigned> sizes = sizes_of_filled_folds();
  return sizes.empty() ? 0 : std::ranges::max(sizes);
}

unsigned Tfold_manager::max_train_size() const {
  // A fold that trains on the others leaves out only itself, so the smallest fold gives the
  // largest training set: sizes 4, 4 and 2 make it 10 - 2 = 8.
  return validates_on_left_overs() ? max_fold_size() : size() - min_fold_size();
}

unsigned Tfold_manager::max_val_size() const {
  return validates_on_left_overs() ? fold_size(fold_control.left_over_fold()) : max_fold_size();
}

void Tfold_manager::build_train_and_val_set(unsigned fold, Tdataset& training, Tdataset& validation) const {
  training.clear();
  validation.clear();
  if (empty()) flush_exit(ERROR_DATA_STRUCTURE, "Trying to assign folds in an empty Tfold_manager.");

  const unsigned validation_fold = validates_on_left_overs() ? fold_control.left_over_fold() : fold;
  training = dataset.subset(get_train_set_info(fold));
  validation = dataset.subset(positions_of(fold_affiliation, [&](unsigned own) { return own == validation_fold; }));
}

Tsubset_info Tfold_manager::get_train_set_info(unsigned fold) const {
  if (empty()) flush_exit(ERROR_DATA_STRUCTURE, "Trying to get train_set_info from an empty Tfold_manager.");
  const bool trains_on_own_samples = validates_on_left_overs();
  // With the flag false, the test keeps the samples whose number differs from `fold`; with it
  // true, those whose number equals it.
  return positions_of(fold_affiliation, [&](unsigned own) { return (own == fold) == trains_on_own_samples; });
}

// Folds of another data set are a mismatch rather than a damaged file, and are said first: so the fold numbers are
// checked here, after the sizes, rather than by the reader.
void Tfold_manager::read_from_file(FILE* fp, const Tdataset& data) {
  // Reading into a local object leaves this manager as it was until both checks have passed.
  Tfold_manager read;
  visit_record(read, Trecord_reader{fp});
  if (read.size() != data.size())
    flush_exit(ERROR_DATA_MISMATCH, "Size %d of loaded fold information does not match dataset size %d.", read.size(),
               data.size());
  // The lower bound refuses the 0 that load_dataset() assigns, so samples still in that state
  // cannot be read back.
  const auto is_fold_number = [&](unsigned fold) { return fold >= 1 && fold <= read.fold_control.last_fold_number(); };
  check_file_content(std::ranges::all_of(read.fold_affiliation, is_fold_number), fp);

  read.dataset = data;
  *this = std::move(read);
}

}  // namespace nimbar
