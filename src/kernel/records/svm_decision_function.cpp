/*
 * Joins a solver's solution with the kernel and the sample numbers that a prediction needs. A
 * function is built from a solution or read from a file, and then evaluated either from a table of
 * kernel values or from the samples themselves. Sums and multiples work on offsets and
 * coefficients, and the clipping waits until evaluation. Writing and reading share visit_record,
 * so the order of its calls is the file format.
 */
#include "kernel/records/svm_decision_function.h"

#include <algorithm>
#include <map>
#include <type_traits>

#include "foundation/console.h"
#include "foundation/data/dataset.h"
#include "foundation/data/distances.h"
#include "foundation/finite.h"
#include "foundation/io/text_record.h"
#include "foundation/random.h"
#include "kernel/matrix/kernel_function.h"
#include "kernel/records/svm_train_val_info.h"
#include "kernel/settings/kernel_control.h"
#include "kernel/settings/loss_control.h"

namespace nimbar {

namespace {

// A width that 15 decimals changed would change every kernel value.
constexpr Tnumber_form kernel_form = exact_form;

// The part of a function that a base lays out, as const as the function.
template <class Tbase, class Self>
auto& part(Self& function) {
  // The cast makes a base's visit_record deduce the base type as Self. Other sources instantiate
  // those templates for just the base types, so passing the function itself would not link.
  return static_cast<std::conditional_t<std::is_const_v<Self>, const Tbase, Tbase>&>(function);
}

template <class Tkernel_value_of>
double expansion(const Tsvm_solution& solution, Tkernel_value_of kernel_value_of) {
  double sum = solution.offset;
  // The lists can be longer than size(), and the entries beyond it do not belong to the solution.
  for (unsigned j = 0; j < solution.size(); j++)
    sum += solution.coefficient[j] * kernel_value_of(solution.sample_number[j]);
  return clipped(sum, solution.clipp_value);
}

// Support vectors in the order of their sample numbers; those whose coefficients cancel are gone.
void set_to_sum_of_support_vectors(Tsvm_solution& sum, const Tsvm_solution& a, const Tsvm_solution& b) {
  // Numbers 3 and 7 with coefficients 0.5 and -0.2, plus 7 and 9 with 0.2 and 1.0, leave 3 and 9:
  // the entries of 7 add up to exactly 0.
  std::map<unsigned, double> coefficient_of;
  for (const Tsvm_solution* term : {&a, &b})
    for (unsigned j = 0; j < term->size(); j++) coefficient_of[term->sample_number[j]] += term->coefficient[j];
  std::erase_if(coefficient_of, [](const auto& entry) { return entry.second == 0.0; });

  sum.index.clear();
  sum.sample_number.clear();
  sum.coefficient.clear();
  for (const auto& [number, coefficient] : coefficient_of) {
    sum.sample_number.push_back(number);
    sum.coefficient.push_back(coefficient);
  }
  // The lists of numbers and coefficients already have this length, so resize only fills the
  // emptied index with zeros and sets the size.
  sum.resize(coefficient_of.size());
}

bool has_finite_values(const Tsvm_decision_function& function) {
  const auto& [range, most_frequent] = function.labels;
  const double scalars[] = {function.gamma,     function.offset, function.error, function.neg_error,
                            function.pos_error, range.first,     range.second,   most_frequent};
  return all_finite(scalars) && all_finite(function.coefficient);
}

}  // namespace

Tsvm_decision_function::Tsvm_decision_function(const Tsvm_solution* solution, const Tkernel_control& kernel_control,
                                               const Tsvm_train_val_info& info,
                                               const std::vector<unsigned>& sample_numbers)
    : Tsvm_solution(*solution),
      kernel_type(kernel_control.kernel_type),
      gamma(info.gamma),
      hierarchical_kernel_info_filename(kernel_control.hierarchical_kernel_info_read_filename) {
  // The base is constructed first, so index already holds the positions in the solver's set, which
  // are translated here into numbers of the whole training data.
  sample_number = compose(sample_numbers, index);
  set_error(info);
}

Tsvm_decision_function::~Tsvm_decision_function() {
  // The message must come before clear(), which sets the size to 0. The destructor of the base
  // then reports size 0.
  flush_info(5, "\nDestroying an object of type Tsvm_decision_function of size %u.", size());
  clear();
}

Tsvm_decision_function Tsvm_decision_function::operator+(const Tsvm_decision_function& other) const {
  if (kernel_type != other.kernel_type)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to add two decision functions with kernel types %u and %u.", kernel_type,
               other.kernel_type);
  if (gamma != other.gamma)
    flush_exit(ERROR_DATA_MISMATCH, "Trying to add two decision functions with kernel widths %1.5f and %1.5f.", gamma,
               other.gamma);

  // If one side is a constant, the copy already has all support vectors and only the offset needs
  // adding. The lists are merged just when both sides have some.
  Tsvm_decision_function sum = other.size() == 0 ? *this : other;
  sum.offset = offset + other.offset;
  if (size() > 0 && other.size() > 0) set_to_sum_of_support_vectors(sum, *this, other);
  return sum;
}

// The clipping value stays as it is, so a scaled sum is cut at the old bound: with clipping at
// 1.0, a sum of 0.8 times 2 evaluates to 1.0 and not to 1.6.
Tsvm_decision_function operator*(double factor, Tsvm_decision_function function) {
  function.offset *= factor;
  for (unsigned j = 0; j < function.size(); j++) function.coefficient[j] *= factor;
  return function;
}

double Tsvm_decision_function::evaluate(const double* kernel_values, unsigned row, unsigned row_length,
                                        unsigned start) const {
  // Widened before the product, since 70000 rows of 70000 values exceed 32 bits. With row 2,
  // row_length 100 and start 5, sample number 7 is read from position 212.
  const std::size_t first = std::size_t{row} * row_length + start;
  return expansion(*this, [&](unsigned number) { return kernel_values[first + number]; });
}

double Tsvm_decision_function::evaluate(const Tsample* sample, const Tdataset& training_set) const {
  const Tkernel_function kernel(kernel_type, gamma);
  return expansion(*this,
                   [&](unsigned number) { return kernel(squared_distance(*sample, *training_set.sample(number))); });
}

template <class Self, class Visit>
void Tsvm_decision_function::visit_record(Self& self, Visit visit) {
  if constexpr (!std::is_const_v<Self>) self.clear();
  visit.in(kernel_form)(self.kernel_type, self.gamma, self.hierarchical_kernel_info_filename);
  Tdecision_function::visit_record(part<Tdecision_function>(self), visit);
  Tsvm_solution::visit_record(part<Tsvm_solution>(self), visit);
}

// For the manager of the functions.
template void Tsvm_decision_function::visit_record(Tsvm_decision_function&, Trecord_reader);

void Tsvm_decision_function::write_to_file(FILE* fp) const {
  // Checked before anything is written, so a refused function leaves no partial record behind.
  if (fp != nullptr && !has_finite_values(*this))
    flush_exit(ERROR_DATA_MISMATCH, "Trying to write a decision function with a value that is NaN or infinite.");
  visit_record(*this, Trecord_writer{fp});
}

void Tsvm_decision_function::read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

bool Tsvm_decision_function::is_sound() const {
  const bool width = gamma > 0.0 || size() == 0;
  return Tsolution::is_sound() && Tdecision_function::is_sound() && Tkernel_control::is_kernel_type(kernel_type) &&
         has_finite_values(*this) && width &&
         Tkernel_control::names_needed_file(kernel_type, hierarchical_kernel_info_filename);
}

}  // namespace nimbar
