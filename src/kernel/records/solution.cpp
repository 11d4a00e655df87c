/*
 * Holds the scalar part of a solution and its one-line record. Writing and reading both run
 * through visit_record, which passes the scalars on in a fixed order and, when reading, hands the
 * size to resize only afterwards. As resize is virtual, a derived class can make room for its
 * lists at that point.
 */
#include "kernel/records/solution.h"

#include <algorithm>
#include <type_traits>

#include "foundation/io/text_record.h"
#include "kernel/settings/loss_control.h"

namespace nimbar {

namespace {

// The size is an argument of its own, so that the writer passes size_ itself and the reader a
// local variable.
template <class Self, class Tsize, class Visit>
void visit_line(Self& self, Tsize& size, Visit visit) {
  visit(self.offset, self.clipp_value, self.neg_weight, self.pos_weight, size, line_end);
}

}  // namespace

void Tsolution::copy(const Tsolution* source) {
  resize(source->size());  // lets a derived class make room
  *this = *source;
}

void Tsolution::resize(unsigned new_size) {
  size_ = new_size;
  // The capacity never falls here: resizing to 10 and then to 4 leaves size 4 and capacity 10.
  capacity_ = std::max(capacity_, new_size);
}

void Tsolution::reserve(unsigned new_capacity) { capacity_ = std::max(capacity_, new_capacity); }

void Tsolution::set_prediction_modifiers(double new_offset, double new_clipp_value) {
  offset = new_offset;
  clipp_value = new_clipp_value;
}

void Tsolution::set_weights(double new_neg_weight, double new_pos_weight) {
  neg_weight = new_neg_weight;
  pos_weight = new_pos_weight;
}

bool Tsolution::is_sound() const {
  return are_class_weights(neg_weight, pos_weight) && is_validation_clipping(clipp_value);
}

template <class Self, class Visit>
void Tsolution::visit_record(Self& self, Visit visit) {
  const unsigned size = self.visit_scalars(visit.in(exact_form));
  if constexpr (!std::is_const_v<Self>) self.resize(size);
}

void Tsolution::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }

void Tsolution::read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

unsigned Tsolution::visit_scalars(const Trecord_writer& write) const {
  visit_line(*this, size_, write);
  return size_;
}

unsigned Tsolution::visit_scalars(const Trecord_reader& read) {
  unsigned announced_size = size_;
  visit_line(*this, announced_size, read);
  return announced_size;
}

}  // namespace nimbar
