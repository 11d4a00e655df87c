#include "kernel/records/decision_function.h"

#include "foundation/io/file.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

// The errors weigh the folds of a vote, and the labels name its outcome, so both come back as the very same doubles.
constexpr Tnumber_form number_form = exact_form;

template <class Self, class Visit>
void visit_record(Self& self, Visit visit) {
  auto& [range, most_frequent] = self.labels;
  visit(self.error, self.neg_error, self.pos_error, range.first, range.second, most_frequent);
}

}  // namespace

void Tdecision_function::set_error(const Ttrain_val_info& info) {
  error = info.val_error;
  pos_error = info.pos_val_error;
  neg_error = info.neg_val_error;
}

void Tdecision_function::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }

void Tdecision_function::read_from_file(FILE* fp) {
  visit_record(*this, Trecord_reader{fp, number_form});
  if (fp != nullptr)
    check_file_content(is_error_value(error) && is_error_value(neg_error) && is_error_value(pos_error), fp);
}

}  // namespace nimbar
