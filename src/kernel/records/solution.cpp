#include "kernel/records/solution.h"

#include <algorithm>

#include "foundation/io/file.h"
#include "foundation/io/text_record.h"
#include "kernel/settings/loss_control.h"

namespace nimbar {

namespace {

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

bool Tsolution::has_sound_modifiers() const {
  return are_class_weights(neg_weight, pos_weight) && is_validation_clipping(clipp_value);
}

void Tsolution::write_to_file(FILE* fp) const { visit_scalars(Trecord_writer{fp, exact_form}); }

void Tsolution::read_from_file(FILE* fp) { resize(visit_scalars(Trecord_reader{fp, exact_form})); }

unsigned Tsolution::visit_scalars(const Trecord_writer& write) const {
  visit_line(*this, size_, write);
  return size_;
}

unsigned Tsolution::visit_scalars(const Trecord_reader& read) {
  unsigned announced_size = size_;
  visit_line(*this, announced_size, read);
  if (read.fp != nullptr) check_file_content(has_sound_modifiers(), read.fp);
  return announced_size;
}

}  // namespace nimbar
