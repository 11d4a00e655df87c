#pragma once

#include <cstdio>

#include "kernel/records/train_val_info.h"

namespace nimbar {

// A grid point as the solvers fill it and the grids keep it. After the three errors, `SVs` and then `train_iterations`
// are keys, with the same two special values. In sums and multiples the counters stop at the ends of their range.
struct Tsvm_train_val_info : Ttrain_val_info {
  unsigned init_iterations = 0;
  int train_iterations = 0;
  unsigned train_updates = 0;
  unsigned val_iterations = 0;  // changed coefficients that went into the validation predictions
  int SVs = 0;
  int bSVs = -1;          // support vectors at their bound; negative if the solver does not count them
  unsigned tries_2D = 0;  // searches among nearest neighbours
  unsigned hits_2D = 0;   // those that found a better pair

  // Columns of the log that no solver fills.
  int tries_4D = -1;
  unsigned hits_4D = 0;
  unsigned train_iterations_4D = 0;
  double syt = 0.0;
  double ilt = 0.0;
  double opt = 0.0;

  Tsvm_train_val_info() = default;
  explicit Tsvm_train_val_info(double value);  // a mask, over all five keys
  explicit Tsvm_train_val_info(const Ttrain_val_info& info);
  Tsvm_train_val_info(const Tsvm_train_val_info&) = default;
  Tsvm_train_val_info& operator=(const Tsvm_train_val_info&) = default;
  ~Tsvm_train_val_info();

  void copy(const Tsvm_train_val_info& other) { *this = other; }
  void clear();  // keeps the hyper-parameters, `syt`, `ilt` and `opt`
  void ignore();
  void apply_mask(const Tsvm_train_val_info& mask);

  Tsvm_train_val_info& operator+=(const Tsvm_train_val_info& other);
  Tsvm_train_val_info& operator*=(double factor);  // rounds the counters towards 0
  Tsvm_train_val_info operator+(const Tsvm_train_val_info& other) const;
  bool operator==(const Tsvm_train_val_info& other) const;
  bool operator<(const Tsvm_train_val_info& other) const;

  void display(unsigned mode, unsigned level) const;

  // One line of a train log or select log.
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit);
  // The further times are seconds, as those of the base.
  bool is_sound() const;
  void write_to_file(FILE* fp) const;
  void read_from_file(FILE* fp);
};

Tsvm_train_val_info operator*(double factor, Tsvm_train_val_info info);

}  // namespace nimbar
