#include "kernel/records/solution.h"

#include <algorithm>

#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

constexpr Tnumber_form weights_form{.exact_below = tiny_in_record};

template <class Self, class Tsize, class Visit>
void visit_record(Self& self, Tsize& size, Visit visit, Visit visit_weights) {
  visit(self.offset, self.clipp_value);
  visit_weights(self.neg_weight, self.pos_weight);
  visit(size, line_end);
}

}  // namespace

void Tsolution::copy(const Tsolution* source) {
  resize(source->size());  // lets a derived class make room
  *this = *source;
}

void Tsolution::resize(unsigned new_size) {
  size_ = new_size;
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

void Tsolution::write_to_file(FILE* fp) const { write_scalars(Trecord_writer{fp}); }

// The class weights keep their size whatever the labels are. Where the other values are written with all their digits
// for tiny labels, the weights get these only if they are tiny themselves.
void Tsolution::write_scalars(const Trecord_writer& write) const {
  visit_record(*this, size_, write, write.in(write.form.at_most(weights_form)));
}

void Tsolution::read_from_file(FILE* fp) { resize(read_scalars(Trecord_reader{fp})); }

unsigned Tsolution::read_scalars(const Trecord_reader& read) {
  unsigned announced_size = size_;
  visit_record(*this, announced_size, read, read.in(read.form.at_most(weights_form)));
  return announced_size;
}

}  // namespace nimbar
