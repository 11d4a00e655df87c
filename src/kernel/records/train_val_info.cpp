/*
 * Does the arithmetic, the ordering, the display and the log format of the record of a grid point.
 * Lists of member pointers drive most of it, so that clearing, adding, scaling, writing and
 * reading go over the same fields. Comparisons and masks use a shorter list of three keys. The two
 * special error values pass through sums and multiples unchanged instead of being calculated with.
 * A record that is read from a log must already hold its hyper-parameters, since the line is
 * checked against them.
 */
#include "kernel/records/train_val_info.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"
#include "foundation/number_text.h"

namespace nimbar {

namespace {

using Tinfo = Ttrain_val_info;
using Tfield = double Tinfo::*;

// These three lists are the columns of a log line, in their order.
constexpr Tfield hyper_parameters[] = {&Tinfo::gamma, &Tinfo::neg_weight, &Tinfo::pos_weight, &Tinfo::lambda};
// `clear`, the sums, the multiples and `is_sound` go over this list and the next one too, so an
// entry added to either changes all of them along with the log format.
constexpr Tfield errors[] = {&Tinfo::train_error, &Tinfo::neg_train_error, &Tinfo::pos_train_error,
                             &Tinfo::val_error,   &Tinfo::neg_val_error,   &Tinfo::pos_val_error};
constexpr Tfield times_and_rates[] = {&Tinfo::train_pre_build_time,
                                      &Tinfo::train_build_time,
                                      &Tinfo::train_build_transfer_time,
                                      &Tinfo::train_kNN_build_time,
                                      &Tinfo::kernel_cache_hit_rate,
                                      &Tinfo::pre_kernel_cache_hit_rate,
                                      &Tinfo::val_pre_build_time,
                                      &Tinfo::val_build_time,
                                      &Tinfo::val_build_transfer_time,
                                      &Tinfo::init_time,
                                      &Tinfo::train_time,
                                      &Tinfo::val_time};

// The order matters: the first key that differs settles a comparison, so the class errors only
// break ties of `val_error`.
constexpr Tfield keys[] = {&Tinfo::val_error, &Tinfo::pos_val_error, &Tinfo::neg_val_error};

// A selection from the log takes means of the errors, and must break their ties as a selection in memory does. The
// formats of the log give 15 decimals, as its other writers do, and their lines select as the values that these name.
constexpr Tnumber_form number_form = all_digits_or_15_decimals;

// Both are in `times_and_rates` as well, where only the range of a time is checked. `is_sound`
// uses this list to add the upper bound 1.
constexpr Tfield hit_rates[] = {&Tinfo::kernel_cache_hit_rate, &Tinfo::pre_kernel_cache_hit_rate};

// The share of the hits among the accesses of a cache.
bool is_rate(double value) { return value >= 0.0 && value <= 1.0; }

// Whether a log line that names `named` names the hyper-parameter `held`: with all its digits, or with 15 decimals.
bool names(double named, double held) { return named == held || named == as_15_decimals(held); }

// Null if the records are equal.
Tfield first_different_key(const Tinfo& a, const Tinfo& b) {
  // An ignored key equals any computed one, so the search moves on: with a `val_error` of -2
  // against 0.3, `pos_val_error` decides.
  for (const Tfield key : keys)
    if (!Tinfo::equal(a.*key, b.*key)) return key;
  return nullptr;
}

std::string item(const char* name, double value, unsigned decimals) {
  return name + pos_number_to_string(value, decimals);
}

std::string scientific_item(const char* name, double value) { return name + number_to_string(value, 2, 0); }

}  // namespace

Ttrain_val_info::Ttrain_val_info() {
  // The mode is no member but shared by the records: creating one by default brings a value above
  // the largest mode back to DISPLAY_NO_WEIGHTS.
  if (weight_display_mode > DISPLAY_WEIGHTS_AND_CLASS_ERRORS) weight_display_mode = DISPLAY_NO_WEIGHTS;
}

Ttrain_val_info::Ttrain_val_info(double value) {
  // Any value but ERROR_IGNORED and 0 leaves the keys at ERROR_NOT_COMPUTED. As this is negative,
  // such a mask overwrites the keys of a record with it.
  if (value == ERROR_IGNORED) ignore();
  if (value == 0.0)
    for (const Tfield key : keys) this->*key = std::numeric_limits<double>::max();
}

void Ttrain_val_info::clear() {
  // Not 0, which would be the best error there is and would win every comparison with a positive
  // one.
  for (const Tfield field : errors) this->*field = ERROR_NOT_COMPUTED;
  for (const Tfield field : times_and_rates) this->*field = 0.0;
}

void Ttrain_val_info::ignore() {
  for (const Tfield key : keys) this->*key = ERROR_IGNORED;
}

void Ttrain_val_info::apply_mask(const Ttrain_val_info& mask) {
  // Some keys may already be replaced when a later one exceeds its bound; `ignore` then overwrites
  // all three. With a bound of 0.2 on `val_error`, a record with 0.3 is ignored and one with 0.1
  // stays. A key that was not computed is -1 and passes every bound.
  if (!mask_errors(mask)) ignore();
}

bool Ttrain_val_info::mask_errors(const Ttrain_val_info& mask) {
  for (const Tfield key : keys)
    if (!mask_key(this->*key, mask.*key)) return false;
  return true;
}

double Ttrain_val_info::add_error(double a, double b) {
  // Tested first, so that a missing error wins over an ignored one: -1 and -2 give -1, not -3.
  if (a == ERROR_NOT_COMPUTED || b == ERROR_NOT_COMPUTED) return ERROR_NOT_COMPUTED;
  if (a == ERROR_IGNORED || b == ERROR_IGNORED) return ERROR_IGNORED;
  return a + b;
}

double Ttrain_val_info::multiply_error(double factor, double error) {
  // Scaling a special value would change its meaning: 0.5 times ERROR_IGNORED is -1, which is
  // ERROR_NOT_COMPUTED.
  return error == ERROR_NOT_COMPUTED || error == ERROR_IGNORED ? error : factor * error;
}

bool Ttrain_val_info::equal(double a, double b) {
  if (a == ERROR_NOT_COMPUTED || b == ERROR_NOT_COMPUTED) return a == b;
  // This makes equality intransitive: 0.1 and 0.2 both equal ERROR_IGNORED, but not each other.
  return a == ERROR_IGNORED || b == ERROR_IGNORED || a == b;
}

bool Ttrain_val_info::less(double a, double b) {
  // A missing error ranks last: 0.3 and even ERROR_IGNORED are less than it, while it is less than
  // nothing, itself included.
  if (a == ERROR_NOT_COMPUTED || b == ERROR_NOT_COMPUTED) return a != ERROR_NOT_COMPUTED;
  return a != ERROR_IGNORED && b != ERROR_IGNORED && a < b;
}

Ttrain_val_info& Ttrain_val_info::operator+=(const Ttrain_val_info& other) {
  for (const Tfield field : errors) this->*field = add_error(this->*field, other.*field);
  // Hit rates are added like times, so a sum can hold a rate above 1 until it is scaled: 0.5 and
  // 0.7 give 1.2, and the factor 0.5 turns this into the mean 0.6.
  for (const Tfield field : times_and_rates) this->*field += other.*field;
  return *this;
}

Ttrain_val_info& Ttrain_val_info::operator*=(double factor) {
  for (const Tfield field : errors) this->*field = multiply_error(factor, this->*field);
  for (const Tfield field : times_and_rates) this->*field *= factor;
  return *this;
}

Ttrain_val_info Ttrain_val_info::operator+(const Ttrain_val_info& other) const { return Tinfo(*this) += other; }

Ttrain_val_info operator*(double factor, Ttrain_val_info info) { return info *= factor; }

bool Ttrain_val_info::operator==(const Ttrain_val_info& other) const {
  return first_different_key(*this, other) == nullptr;
}

bool Ttrain_val_info::operator<(const Ttrain_val_info& other) const {
  const Tfield key = first_different_key(*this, other);
  // Only the first differing key is compared. Equal records have none, and neither is less than
  // the other.
  return key != nullptr && less(this->*key, other.*key);
}

double Ttrain_val_info::full_kernel_time() const {
  return train_build_time + train_pre_build_time + train_build_transfer_time + train_kNN_build_time + val_build_time +
         val_pre_build_time + val_build_transfer_time;
}

unsigned Ttrain_val_info::effective_display_mode(unsigned mode) {
  return mode == DISPLAY_DETAILED && !flush_info_will_show(3) ? DISPLAY_COMPACT : mode;
}

void Ttrain_val_info::display(unsigned mode, unsigned level) const {
  // The test comes first so that no text is put together for a line that will not be shown.
  if (flush_info_will_show(level)) flush_info(level, "\n%s", displaystring(effective_display_mode(mode)).c_str());
}

std::string Ttrain_val_info::displaystring(unsigned mode) const {
  return displaystring_parameters(mode) + displaystring_train_error(mode) + displaystring_val_error(mode) +
         displaystring_kernel(mode) + displaystring_time(mode);
}

std::string Ttrain_val_info::displaystring_parameters(unsigned mode) const {
  if (mode == DISPLAY_TIMES) return "";

  std::string text = scientific_item("g: ", gamma);
  if (weight_display_mode != DISPLAY_NO_WEIGHTS)
    text += scientific_item("  nw: ", neg_weight) + scientific_item("  pw: ", pos_weight);
  return text + scientific_item("  l: ", lambda);
}

std::string Ttrain_val_info::displaystring_train_error(unsigned mode) const {
  if (mode == DISPLAY_TIMES) return "";
  if (weight_display_mode != DISPLAY_WEIGHTS_AND_CLASS_ERRORS) return item("   te: ", train_error, 3);
  return item("   nte: ", neg_train_error, 3) + item("  pte: ", pos_train_error, 3);
}

std::string Ttrain_val_info::displaystring_val_error(unsigned mode) const {
  if (mode == DISPLAY_TIMES) return "";
  if (weight_display_mode != DISPLAY_WEIGHTS_AND_CLASS_ERRORS) return item("  ve: ", val_error, 3);
  return item("   nve: ", neg_val_error, 3) + item("  pve: ", pos_val_error, 3);
}

std::string Ttrain_val_info::displaystring_kernel(unsigned mode) const {
  if (mode == DISPLAY_COMPACT) return item("   kt: ", full_kernel_time(), 2);

  // The training transfer time decides about both transfer columns, so they appear or vanish
  // together.
  const bool with_transfers = train_build_transfer_time > 0.0;
  std::string text = mode == DISPLAY_TIMES ? "" : "   ";
  text += item("tpt: ", train_pre_build_time, 2) + item("  tbt: ", train_build_time, 2);
  if (with_transfers) text += item("  ttt: ", train_build_transfer_time, 2);
  text += item("  tnt: ", train_kNN_build_time, 2);
  text += item("   vpt: ", val_pre_build_time, 2) + item("  vbt: ", val_build_time, 2);
  if (with_transfers) text += item("  vtt: ", val_build_transfer_time, 2);
  return text;
}

std::string Ttrain_val_info::displaystring_time(unsigned mode) const {
  if (mode == DISPLAY_COMPACT) return item("  tvt: ", init_time + train_time + val_time, 3);
  return item("   it: ", init_time, 3) + item("  tt: ", train_time, 3) + item("  vt: ", val_time, 3);
}

template <class Self, class Visit>
void Ttrain_val_info::visit_record(Self& self, Visit visit) {
  const Visit in_form = visit.in(number_form);
  for (const Tfield field : hyper_parameters) {
    // `Self` is const when writing. When reading, the number goes into `named` and is only
    // compared, so the field keeps its value. A held 1/3 is matched by all its digits or by
    // 0.333333333333333.
    if constexpr (std::is_const_v<Self>) {
      in_form(self.*field);
    } else {
      double named = 0.0;
      in_form(named);
      check_file_content(names(named, self.*field), in_form.fp);
    }
  }
  for (const Tfield field : errors) in_form(self.*field);
  for (const Tfield field : times_and_rates) in_form(self.*field);
}

// For the record of the solvers, which continues the line.
template void Ttrain_val_info::visit_record(const Ttrain_val_info&, Trecord_writer);
// The body of the template is visible only in this source file, so others can link just these two
// combinations.
template void Ttrain_val_info::visit_record(Ttrain_val_info&, Trecord_reader);

bool Ttrain_val_info::is_sound() const {
  const auto all_are = [this](const auto& fields, bool (*admits)(double)) {
    return std::ranges::all_of(fields, [&](Tfield field) { return admits(this->*field); });
  };
  // ERROR_NOT_COMPUTED passes as an error, ERROR_IGNORED does not. NaN fails all three tests,
  // because each of its comparisons is false.
  return all_are(errors, is_logged_error) && all_are(times_and_rates, is_time_value) && all_are(hit_rates, is_rate);
}

void Ttrain_val_info::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }

void Ttrain_val_info::read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

}  // namespace nimbar
