#include "kernel/records/svm_solution.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

template <class Tentry>
std::vector<Tentry> first_entries(const std::vector<Tentry>& list, unsigned count) {
  return {list.begin(), list.begin() + std::min<std::size_t>(count, list.size())};
}

// A tiny coefficient among larger ones is noise, but a solution for tiny labels consists of nothing else. A function
// that is 0 everywhere has no size to keep.
bool has_tiny_values(const Tsvm_solution& solution) {
  if (solution.size() == 0 && solution.offset == 0.0) return false;
  double largest = std::abs(solution.offset);
  for (unsigned j = 0; j < solution.size(); j++) largest = std::max(largest, std::abs(solution.coefficient[j]));
  return largest < tiny_in_record || (solution.clipp_value > 0.0 && solution.clipp_value < tiny_in_record);
}

// The form of a solution for tiny labels. The reader takes it for any solution, and then asks whether the solution
// was one to be written in it.
constexpr Tnumber_form tiny_values_form{.exact_below = 1.0};

// Whether the 15 decimals of the plain form could have given the values. The class weights have a form of their own.
bool is_in_plain_form(const Tsvm_solution& solution) {
  const auto plain = [](double value) { return std::abs(value) >= 1.0 || survives_15_decimals(value); };
  const double scalars[] = {solution.offset, solution.clipp_value};
  return std::ranges::all_of(scalars, plain) &&
         std::all_of(solution.coefficient.begin(), solution.coefficient.begin() + solution.size(), plain);
}

// A solver's solution has no sample numbers, and writes 0 for each.
Tindexed<const unsigned, const double> entry_at(const Tsvm_solution& solution, unsigned j) {
  static constexpr unsigned none = 0;
  return {solution.sample_number.empty() ? none : solution.sample_number[j], solution.coefficient[j]};
}

// The lists grow with the entries that are read, so a size that the file does not back allocates nothing.
Tindexed<unsigned, double> entry_at(Tsvm_solution& solution, unsigned j) {
  solution.resize(j + 1);
  return {solution.sample_number[j], solution.coefficient[j]};
}

}  // namespace

Tsvm_solution::Tsvm_solution(const Tsvm_solution& source) : Tsolution(source) { *this = source; }

Tsvm_solution::Tsvm_solution(Tsvm_solution&& source) noexcept { *this = std::move(source); }

Tsvm_solution& Tsvm_solution::operator=(const Tsvm_solution& source) {
  index = first_entries(source.index, source.size());
  sample_number = first_entries(source.sample_number, source.size());
  coefficient = first_entries(source.coefficient, source.size());
  Tsolution::operator=(source);
  return *this;
}

// The source loses its size together with its lists.
Tsvm_solution& Tsvm_solution::operator=(Tsvm_solution&& source) noexcept {
  index = std::exchange(source.index, {});
  sample_number = std::exchange(source.sample_number, {});
  coefficient = std::exchange(source.coefficient, {});
  Tsolution::operator=(std::exchange<Tsolution>(source, {}));
  return *this;
}

Tsvm_solution::~Tsvm_solution() {
  if (flush_info_will_show(6)) flush_info(6, "\nDestroying an object of type Tsvm_solution of size %u.", size());
}

void Tsvm_solution::clear() {
  Tsolution::clear();
  index = std::vector<unsigned>();
  sample_number = std::vector<unsigned>();
  coefficient = std::vector<double>();
}

Tsvm_solution Tsvm_solution::without_sample_numbers() const {
  Tsvm_solution lean;
  lean.Tsolution::operator=(*this);
  lean.index = first_entries(index, size());
  lean.coefficient = first_entries(coefficient, size());
  return lean;
}

void Tsvm_solution::resize(unsigned new_size) {
  if (index.size() < new_size) index.resize(new_size);
  if (sample_number.size() < new_size) sample_number.resize(new_size);
  if (coefficient.size() < new_size) coefficient.resize(new_size);
  Tsolution::resize(new_size);
}

void Tsvm_solution::reserve(unsigned new_capacity) {
  index.reserve(new_capacity);
  sample_number.reserve(new_capacity);
  coefficient.reserve(new_capacity);
  Tsolution::reserve(new_capacity);
}

// The size ends the line of the scalars, and the next line holds exactly that many entries.
template <class Self, class Visit>
void Tsvm_solution::visit_record(Self& self, Visit visit) {
  const unsigned size = self.visit_scalars(visit);
  for (unsigned j = 0; j < size; j++) visit(entry_at(self, j));
  visit(line_end);
}

void Tsvm_solution::write_to_file(FILE* fp) const {
  if (fp == nullptr) return;
  visit_record(*this, Trecord_writer{fp, has_tiny_values(*this) ? tiny_values_form : Tnumber_form{}});
}

void Tsvm_solution::read_from_file(FILE* fp) {
  if (fp == nullptr) return;
  resize(0);
  visit_record(*this, Trecord_reader{fp, tiny_values_form});
  check_file_content(has_tiny_values(*this) || is_in_plain_form(*this), fp);
  sample_number.shrink_to_fit();
  coefficient.shrink_to_fit();
  index.shrink_to_fit();
}

}  // namespace nimbar
