#pragma once

#include <cstdio>
#include <vector>

#include "cross_validation/fold_control.h"
#include "foundation/data/dataset.h"

namespace nimbar {

// The k folds of one data set, whose samples it shares. Folds count from 1.
//
// With a train fraction of 1, each of several folds validates on its own samples and trains on all others. Otherwise a
// fold trains on its own samples and validates on those that lie in no fold, if there are any.
class Tfold_manager {
 public:
  Tfold_manager() = default;
  Tfold_manager(const Tfold_control& control, const Tdataset& data);
  Tfold_manager(const Tfold_manager&) = default;
  Tfold_manager(Tfold_manager&&) = default;
  Tfold_manager& operator=(const Tfold_manager&) = default;
  Tfold_manager& operator=(Tfold_manager&&) = default;
  ~Tfold_manager();

  void copy(const Tfold_manager& other) { *this = other; }
  void clear();
  void load_dataset(const Tdataset& data);  // every sample gets the fold number 0
  void trivialize();                        // one fold that trains on all samples

  unsigned size() const { return fold_affiliation.size(); }
  bool empty() const { return fold_affiliation.empty(); }
  unsigned folds() const { return fold_control.number_of_folds; }
  const Tfold_control& settings() const { return fold_control; }
  unsigned fold_size(unsigned fold) const;
  unsigned min_fold_size() const;
  unsigned max_fold_size() const;
  unsigned max_train_size() const;
  unsigned max_val_size() const;

  void build_train_and_val_set(unsigned fold, Tdataset& training, Tdataset& validation) const;
  // The positions of the fold's training samples, ascending.
  Tsubset_info get_train_set_info(unsigned fold) const;

  // The record holds the settings and the fold numbers; the reader is given the data set that they belong to.
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }
  void read_from_file(FILE* fp, const Tdataset& data);

 private:
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.fold_control, self.fold_affiliation);
  }

  void create_folds_block();
  void create_folds_alternating();
  void create_folds_random();
  void create_folds_stratified_random();
  void create_folds_subset(double neg_fraction);
  unsigned share_in_folds(unsigned samples) const;
  void deal(const Tsubset_info& positions, unsigned count);
  void deal_randomly(const Tsubset_info& positions, unsigned count, unsigned seed_offset);

  bool validates_on_left_overs() const { return folds() == 1 || fold_control.effective_train_fraction() < 1.0; }
  std::vector<unsigned> sizes_of_filled_folds() const;

  Tdataset dataset;
  Tfold_control fold_control;
  std::vector<unsigned> fold_affiliation;  // per sample its fold, or k + 1
};

}  // namespace nimbar
