#pragma once

#include <span>
#include <vector>

#include "kernel/records/svm_decision_function.h"

namespace nimbar {

// The order in which to evaluate several decision functions, each a sum of terms coefficient * k(x, support vector), so
// that no distance and no kernel value is computed twice:
//
//     for each distinct support vector             compute its distance from x
//       for each kernel that is used with it       compute the kernel value
//         for each term with that kernel value     add the term to its function
//
// Making a plan takes time in proportion to its terms, and reuses the memory of the one before.
class Tevaluation_plan {
 public:
  struct Tterm {
    unsigned function;  // its position among the chosen ones
    unsigned kernel;
    double coefficient;
  };

  explicit Tevaluation_plan(unsigned training_set_size) : position_of_SV(training_set_size, absent) {}

  // Plans for functions[d] with d in `chosen`. Functions with the same kernel_of_function[d] have the same kernel.
  void make(std::span<const unsigned> chosen, std::span<const Tsvm_decision_function> functions,
            std::span<const unsigned> kernel_of_function);

  std::span<const unsigned> SVs() const { return SVs_; }

  // The kernel values are numbered consecutively: those of SVs()[s] run from first_value_of(s) up to, but not
  // including, first_value_of(s + 1).
  std::size_t first_value_of(unsigned SV_position) const { return first_value_of_SV[SV_position]; }
  std::size_t number_of_values() const { return first_value_of_SV.back(); }
  unsigned kernel_of(std::size_t value) const { return terms[first_term_of_value[value]].kernel; }

  std::span<const Tterm> terms_of(std::size_t value) const {
    return {terms.data() + first_term_of_value[value], terms.data() + first_term_of_value[value + 1]};
  }
  std::size_t number_of_terms() const { return terms.size(); }

 private:
  static constexpr unsigned absent = -1;

  void find_SVs(std::span<const unsigned> chosen, std::span<const Tsvm_decision_function> functions);
  void sort_terms(std::span<const unsigned> chosen, std::span<const Tsvm_decision_function> functions,
                  std::span<const unsigned> kernel_of_function);
  void find_values();

  std::vector<unsigned> SVs_;
  std::vector<unsigned> position_of_SV;  // for every training sample
  std::vector<Tterm> terms;              // by support vector, then by kernel
  std::vector<std::size_t> term_bounds;  // for each support vector: where its terms end, once they are sorted
  std::vector<std::size_t> first_value_of_SV;
  std::vector<std::size_t> first_term_of_value;
};

}  // namespace nimbar
