#pragma once

#include <cstdio>

#include "foundation/io/text_record.h"
#include "foundation/random.h"

namespace nimbar {

enum FOLD_CREATION_TYPES : unsigned {
  FROM_FILE,  // has a name, but no way to make folds
  BLOCKS,
  ALTERNATING,
  RANDOM,
  STRATIFIED,
  RANDOM_SUBSET,
  FOLD_CREATION_TYPES_MAX
};

struct Tfold_control {
  unsigned number_of_folds = 5;
  unsigned kind = RANDOM;
  double train_fraction = 1.0;  // the share of the samples that lie in a fold; -1 stands for 1
  double neg_fraction = -1.0;   // RANDOM_SUBSET only: the share of those that have the label -1
  int random_seed = seed_from_clock;

  double effective_train_fraction() const { return train_fraction == -1.0 ? 1.0 : train_fraction; }
  // What a fold manager keeps of these settings.
  Tfold_control as_applied() const {
    Tfold_control applied = *this;
    applied.train_fraction = effective_train_fraction();
    return applied;
  }
  bool operator==(const Tfold_control&) const = default;

  // The samples in no fold get this number; the folds count from 1.
  unsigned left_over_fold() const { return number_of_folds + 1; }
  // A fraction below 1 leaves samples out, and so may a subset, which draws a share of each class.
  bool leaves_samples_out() const { return effective_train_fraction() < 1.0 || kind == RANDOM_SUBSET; }
  unsigned last_fold_number() const { return leaves_samples_out() ? left_over_fold() : number_of_folds; }

  // What the option of the folds can give, or the defaults, or what a manager has made of them.
  bool is_sound() const {
    const bool train_share = train_fraction == -1.0 || (train_fraction > 0.0 && train_fraction <= 1.0);
    const bool neg_share = neg_fraction > 0.0 && neg_fraction < 1.0;
    return kind >= BLOCKS && kind <= RANDOM_SUBSET && train_share &&
           (neg_share || (neg_fraction == -1.0 && kind != RANDOM_SUBSET)) && is_random_seed(random_seed) &&
           has_valid_sizes();
  }

  bool has_valid_sizes() const {
    const double fraction = effective_train_fraction();
    return number_of_folds >= 1 && left_over_fold() != 0 && fraction >= 0.0 && fraction <= 1.0;
  }

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.number_of_folds, self.kind, self.train_fraction, self.neg_fraction, self.random_seed, line_end);
  }
  // A selection from files computes again from these settings what the training run computed from them.
  static constexpr Tnumber_form number_form = exact_form;
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
};

}  // namespace nimbar
