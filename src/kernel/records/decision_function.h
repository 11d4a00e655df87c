#pragma once

#include <cstdio>

#include "foundation/data/label_triple.h"
#include "kernel/records/train_val_info.h"

namespace nimbar {

// What a vote needs to know about a decision function: the labels of its cell, and how well it did in validation.
class Tdecision_function {
 public:
  virtual ~Tdecision_function() = default;

  void copy(const Tdecision_function* source) { *this = *source; }
  void set_error(const Ttrain_val_info& info);
  void set_labels(const Tlabel_triple& new_labels) { labels = new_labels; }

  virtual void write_to_file(FILE* fp) const;
  virtual void read_from_file(FILE* fp);
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit);
  // Errors that a vote can weigh.
  bool is_sound() const;
  // Makes the function evaluate to 0, and keeps what is known about it.
  virtual void set_to_zero() = 0;

  Tlabel_triple labels{};
  double error = ERROR_NOT_COMPUTED;
  double pos_error = ERROR_NOT_COMPUTED;
  double neg_error = ERROR_NOT_COMPUTED;

 protected:
  Tdecision_function() = default;
  Tdecision_function(const Tdecision_function&) = default;
  Tdecision_function& operator=(const Tdecision_function&) = default;
};

}  // namespace nimbar
