#pragma once

#include <span>
#include <vector>

#include "kernel/records/svm_decision_function.h"

namespace nimbar {

// The sums of several kernel expansions, turned inside out so that nothing is computed twice: their distinct support
// vectors; for each of these the kernels that are applied to its distance; and for each such kernel value the terms
// that it enters. Making a plan takes time in proportion to its terms, and reuses the memory of the one before.
class Tevaluation_plan {
 public:
  struct Tterm {
    unsigned function;  // its position among the chosen ones
    unsigned kernel;
    double coefficient;
  };

  explicit Tevaluation_plan(unsigned training_set_size) : position_of_SV(training_set_size, absent) {}

  // Of the `chosen` among the functions, where function d has kernel number kernel_of_function[d].
  void make(std::span<const unsigned> chosen, std::span<const Tsvm_decision_function> functions,
            std::span<const unsigned> kernel_of_function);

  std::span<const unsigned> SVs() const { return SVs_; }

  // The kernel values are numbered support vector after support vector. The position may be the number of these.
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
