#include "kernel/records/svm_solution.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "foundation/console.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

template <class Tentry>
std::vector<Tentry> first_entries(const std::vector<Tentry>& list, unsigned count) {
  return {list.begin(), list.begin() + std::min<std::size_t>(count, list.size())};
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

// The size ends the line of the scalars, and the next line holds exactly that many entries. Every value that 15
// decimals would change has all its digits, so that the solution predicts as it did. The others have their 15
// decimals, as in the files of earlier versions, which thus still read.
template <class Self, class Visit>
void Tsvm_solution::visit_record(Self& self, Visit visit) {
  constexpr bool reads = !std::is_const_v<Self>;
  if constexpr (reads) self.resize(0);
  const Visit exact = visit.in(exact_form);
  const unsigned size = self.visit_scalars(exact);
  for (unsigned j = 0; j < size; j++) exact(entry_at(self, j));
  exact(line_end);
  if constexpr (reads) {
    self.sample_number.shrink_to_fit();
    self.coefficient.shrink_to_fit();
    self.index.shrink_to_fit();
  }
}

// For the records of other sources that hold a solution.
template void Tsvm_solution::visit_record(const Tsvm_solution&, Trecord_writer);
template void Tsvm_solution::visit_record(Tsvm_solution&, Trecord_reader);

void Tsvm_solution::write_to_file(FILE* fp) const {
  if (fp == nullptr) return;
  visit_record(*this, Trecord_writer{fp});
}

void Tsvm_solution::read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

}  // namespace nimbar
