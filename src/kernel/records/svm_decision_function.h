#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/records/decision_function.h"
#include "kernel/records/svm_solution.h"

namespace nimbar {

class Tdataset;
class Tsample;
struct Tkernel_control;
struct Tsvm_train_val_info;

// f(x) = offset + sum over j of coefficient[j] k(x, training sample number sample_number[j]), clipped.
class Tsvm_decision_function : public Tsvm_solution, public Tdecision_function {
 public:
  Tsvm_decision_function() = default;
  // `sample_numbers` are those of the set that the solver worked on. The labels are left to the caller.
  Tsvm_decision_function(const Tsvm_solution* solution, const Tkernel_control& kernel_control,
                         const Tsvm_train_val_info& info, const std::vector<unsigned>& sample_numbers);
  Tsvm_decision_function(const Tsvm_decision_function&) = default;
  Tsvm_decision_function(Tsvm_decision_function&&) noexcept = default;
  Tsvm_decision_function& operator=(const Tsvm_decision_function&) = default;
  Tsvm_decision_function& operator=(Tsvm_decision_function&&) noexcept = default;
  ~Tsvm_decision_function() override;

  void copy(const Tsvm_decision_function* source) { *this = *source; }
  void set_to_zero() override { clear(); }

  // Both must have the same kernel. Clipping, weights, labels and errors are the other's, unless it is a constant.
  Tsvm_decision_function operator+(const Tsvm_decision_function& other) const;

  // From kernel values that are laid out by sample number, from position row * row_length + start on.
  double evaluate(const double* kernel_values, unsigned row, unsigned row_length, unsigned start) const;
  // From the samples, one kernel value after the other. Knows the Gauss and the Poisson kernel, but no hierarchy.
  double evaluate(const Tsample* sample, const Tdataset& training_set) const;

  // Two lines of a solution file.
  void write_to_file(FILE* fp) const override;
  void read_from_file(FILE* fp) override;
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit);
  // What can be evaluated and weighed: a known kernel, a positive width unless the function is a constant, the file of
  // the nodes of a hierarchy, and finite values.
  bool is_sound() const;

  unsigned kernel_type = 0;  // of KERNEL_TYPES
  double gamma = 1.0;
  std::string hierarchical_kernel_info_filename;
};

Tsvm_decision_function operator*(double factor, Tsvm_decision_function function);

}  // namespace nimbar
