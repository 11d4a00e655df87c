#include "kernel/records/decision_function.h"

#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

// The errors weigh the folds of a vote, and the labels name its outcome, so both come back as the very same doubles.
constexpr Tnumber_form number_form = exact_form;

}  // namespace

template <class Self, class Visit>
void Tdecision_function::visit_record(Self& self, Visit visit) {
  auto& [range, most_frequent] = self.labels;
  visit.in(number_form)(self.error, self.neg_error, self.pos_error, range.first, range.second, most_frequent);
}

// For the functions of other sources.
template void Tdecision_function::visit_record(const Tdecision_function&, Trecord_writer);
template void Tdecision_function::visit_record(Tdecision_function&, Trecord_reader);

void Tdecision_function::set_error(const Ttrain_val_info& info) {
  error = info.val_error;
  pos_error = info.pos_val_error;
  neg_error = info.neg_val_error;
}

void Tdecision_function::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }

void Tdecision_function::read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

bool Tdecision_function::is_sound() const {
  return is_error_value(error) && is_error_value(neg_error) && is_error_value(pos_error);
}

}  // namespace nimbar
