/*
 * Gathers the terms of the chosen functions in one flat list, sorted by support vector and then by
 * kernel, and marks where each kernel value begins. The three passes of make depend on their
 * order, since they hand on term_bounds: the first leaves counts in it, the second turns these
 * into end positions, and the third reads those.
 */
#include "prediction/evaluation_plan.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace nimbar {

void Tevaluation_plan::make(std::span<const unsigned> chosen, std::span<const Tsvm_decision_function> functions,
                            std::span<const unsigned> kernel_of_function) {
  find_SVs(chosen, functions);
  sort_terms(chosen, functions, kernel_of_function);
  find_values();
}

// Leaves the number of terms of each support vector in `term_bounds`.
void Tevaluation_plan::find_SVs(std::span<const unsigned> chosen, std::span<const Tsvm_decision_function> functions) {
  // Only the entries of the last plan are reset, which spares a pass over the whole training set.
  // This must happen before SVs_ is cleared.
  for (const unsigned SV : SVs_) position_of_SV[SV] = absent;
  SVs_.clear();
  term_bounds.clear();

  for (const unsigned function : chosen) {
    for (const unsigned SV : functions[function].support_vectors()) {
      if (position_of_SV[SV] == absent) {
        position_of_SV[SV] = SVs_.size();
        SVs_.push_back(SV);
        term_bounds.push_back(0);
      }
      term_bounds[position_of_SV[SV]]++;
    }
  }
}

// A counting sort by support vector, which keeps the order in which it is fed: kernel by kernel.
void Tevaluation_plan::sort_terms(std::span<const unsigned> chosen, std::span<const Tsvm_decision_function> functions,
                                  std::span<const unsigned> kernel_of_function) {
  std::vector<std::pair<unsigned, unsigned>> by_kernel;
  by_kernel.reserve(chosen.size());
  for (unsigned f = 0; f < chosen.size(); f++) by_kernel.emplace_back(kernel_of_function[chosen[f]], f);
  std::ranges::sort(by_kernel);

  std::size_t total = 0;
  // Turns counts into start positions: 2, 3, 1 become 0, 2, 5 with a total of 6. Filling in the
  // terms then moves each start on to its end: 2, 5, 6.
  for (std::size_t& bound : term_bounds) total += std::exchange(bound, total);
  terms.resize(total);

  for (const auto& [kernel, f] : by_kernel) {
    const Tsvm_decision_function& function = functions[chosen[f]];
    for (unsigned j = 0; j < function.size(); j++)
      terms[term_bounds[position_of_SV[function.sample_number[j]]]++] = {f, kernel, function.coefficient[j]};
  }
}

void Tevaluation_plan::find_values() {
  first_value_of_SV.assign(1, 0);
  first_term_of_value.clear();
  std::size_t start = 0;
  for (const std::size_t stop : term_bounds) {
    for (std::size_t term = start; term < stop; term++)
      if (term == start || terms[term].kernel != terms[term - 1].kernel) first_term_of_value.push_back(term);
    first_value_of_SV.push_back(first_term_of_value.size());
    start = stop;
  }
  // This closing bound gives terms_of an end for the last value.
  first_term_of_value.push_back(terms.size());
}

}  // namespace nimbar
