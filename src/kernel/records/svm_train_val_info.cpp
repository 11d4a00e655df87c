/*
 * Extends the base record of training and validation with solver counters and three further times.
 * Sums, multiples and file records go through for_each_counter and further_times, so they all
 * cover the same fields. Comparisons let the base decide first and use the support vectors and
 * then the training iterations to break ties. Arithmetic on counters is done in doubles and cut to
 * the range of the counter before it is stored.
 */
#include "kernel/records/svm_train_val_info.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "foundation/console.h"
#include "foundation/io/text_record.h"
#include "foundation/number_text.h"

namespace nimbar {

namespace {

using Tinfo = Tsvm_train_val_info;

// Calls visit with the member pointer of each counter. These and then the further times end a log line.
template <class Visit>
void for_each_counter(Visit visit) {
  // The fold calls visit from left to right, so this order is also the order in the file: moving
  // or inserting a counter changes the record format. A pack, unlike an array, would also take
  // counters of different types.
  const auto visit_all = [&](auto... counters) { (visit(counters), ...); };
  visit_all(&Tinfo::init_iterations, &Tinfo::train_iterations, &Tinfo::train_updates, &Tinfo::val_iterations,
            &Tinfo::SVs, &Tinfo::bSVs, &Tinfo::tries_2D, &Tinfo::hits_2D, &Tinfo::tries_4D, &Tinfo::hits_4D,
            &Tinfo::train_iterations_4D);
}
// A time that is added here is summed, scaled, recorded and checked by is_sound without further
// changes.
constexpr double Tinfo::*further_times[] = {&Tinfo::syt, &Tinfo::ilt, &Tinfo::opt};

// As the base gives the numbers of the line.
constexpr Tnumber_form number_form = all_digits_or_15_decimals;

// The part of a record that its base lays out, as const as the record.
template <class Self>
auto& base_part(Self& info) {
  // Lets the base's visit_record deduce the base type as Self instead of this class.
  return static_cast<std::conditional_t<std::is_const_v<Self>, const Ttrain_val_info, Ttrain_val_info>&>(info);
}

// A counter that wrapped around would make the longest run look like the shortest, or like a special value.
template <class Tcounter>
void set_saturated(Tcounter& counter, double value) {
  using Tlimits = std::numeric_limits<Tcounter>;
  // NaN needs its own case, because clamp lets it through and its conversion to an integer is
  // undefined. An int counter at 2147483647 plus 1 stays at 2147483647, and fractions are cut off,
  // so 3.5 becomes 3.
  counter = std::isnan(value) ? 0 : static_cast<Tcounter>(std::clamp<double>(value, Tlimits::min(), Tlimits::max()));
}

std::string counters_text(const Tinfo& info, unsigned mode) {
  // The parameters are doubles, so the counters are not divided as integers: 3 hits in 4 tries
  // give 0.75 and not 0.
  const auto hit_rate = [](double hits, double tries) { return pos_number_to_string(hits / tries, 3); };

  std::string text = "   ii: " + number_to_string(info.init_iterations, 7);
  text += "  ti: " + pos_number_to_string(info.train_iterations, 7);
  text += "  tu: " + number_to_string(info.train_updates, 7);
  text += "  vi: " + number_to_string(info.val_iterations, 5);
  if (mode == DISPLAY_DETAILED) {
    text += "   SV: " + pos_number_to_string(info.SVs, 5);
    if (info.bSVs >= 0) text += "  bSV: " + pos_number_to_string(info.bSVs, 5);
  }
  text += "   h2D: " + hit_rate(info.hits_2D, info.tries_2D);
  // A negative number of tries leaves out both 4D entries, as a negative bSVs does with its own
  // entry above.
  if (info.tries_4D >= 0) {
    text += "  h4D: " + hit_rate(info.hits_4D, info.tries_4D);
    text += "  ti4D: " + number_to_string(info.train_iterations_4D, 7);
  }
  // syt decides for all three times: if it is 0, ilt and opt are not shown either.
  if (info.syt > 0.0) {
    text += "  syt: " + pos_number_to_string(info.syt, 4);
    text += "  ilt: " + pos_number_to_string(info.ilt, 4);
    text += "  opt: " + pos_number_to_string(info.opt, 4);
  }
  return text;
}

}  // namespace

Tsvm_train_val_info::Tsvm_train_val_info(double value) : Tsvm_train_val_info(Ttrain_val_info(value)) {
  if (value == ERROR_IGNORED) ignore();
  // A value of 0 gets the largest counts, which are the ones that operator< turns to when the base
  // parts are equal.
  if (value == 0.0) SVs = train_iterations = std::numeric_limits<int>::max();
}

Tsvm_train_val_info::Tsvm_train_val_info(const Ttrain_val_info& info) { Ttrain_val_info::copy(info); }

Tsvm_train_val_info::~Tsvm_train_val_info() {
  if (flush_info_will_show(6)) flush_info(6, "\nDestroying an object of type Tsvm_train_val_info.");
}

void Tsvm_train_val_info::clear() {
  Ttrain_val_info::clear();
  // The defaults are read from a fresh record, so they need not be repeated here.
  const Tinfo defaults;
  for_each_counter([&](auto counter) { this->*counter = defaults.*counter; });
}

void Tsvm_train_val_info::ignore() {
  Ttrain_val_info::ignore();
  // Both counts that the comparisons use are marked as well, not only the base.
  SVs = train_iterations = static_cast<int>(ERROR_IGNORED);
}

void Tsvm_train_val_info::apply_mask(const Tsvm_train_val_info& mask) {
  // One failed check is enough to ignore the whole record, and the checks after it are then
  // skipped.
  if (!mask_errors(mask) || !mask_key(SVs, mask.SVs) || !mask_key(train_iterations, mask.train_iterations)) ignore();
}

Tsvm_train_val_info& Tsvm_train_val_info::operator+=(const Tsvm_train_val_info& other) {
  Ttrain_val_info::operator+=(other);
  // The cast comes before the addition, as an integer sum could overflow before set_saturated gets
  // to see it.
  for_each_counter(
      [&](auto counter) { set_saturated(this->*counter, static_cast<double>(this->*counter) + other.*counter); });
  for (const auto time : further_times) this->*time += other.*time;
  return *this;
}

Tsvm_train_val_info& Tsvm_train_val_info::operator*=(double factor) {
  Ttrain_val_info::operator*=(factor);
  // Each product loses its fraction, so for a mean, add first and scale once: 7 and 7 give 14 and
  // then 7, while halving each first gives 3 and 3, hence 6.
  for_each_counter([&](auto counter) { set_saturated(this->*counter, factor * this->*counter); });
  for (const auto time : further_times) this->*time *= factor;
  return *this;
}

Tsvm_train_val_info Tsvm_train_val_info::operator+(const Tsvm_train_val_info& other) const {
  return Tinfo(*this) += other;
}

Tsvm_train_val_info operator*(double factor, Tsvm_train_val_info info) { return info *= factor; }

bool Tsvm_train_val_info::operator==(const Tsvm_train_val_info& other) const {
  return Ttrain_val_info::operator==(other) && equal(SVs, other.SVs) && equal(train_iterations, other.train_iterations);
}

bool Tsvm_train_val_info::operator<(const Tsvm_train_val_info& other) const {
  // The counts matter only on a tie. With equal base parts, SVs are compared next, and
  // train_iterations only if those are equal too.
  if (!Ttrain_val_info::operator==(other)) return Ttrain_val_info::operator<(other);
  if (!equal(SVs, other.SVs)) return less(SVs, other.SVs);
  return less(train_iterations, other.train_iterations);
}

void Tsvm_train_val_info::display(unsigned mode, unsigned level) const {
  // Leaves before any text is built, so a hidden message costs no formatting.
  if (!flush_info_will_show(level)) return;

  // The tests below must see the mode that is really in effect, not the one that was asked for.
  mode = effective_display_mode(mode);
  std::string line = displaystring(mode);
  if (mode == DISPLAY_DETAILED || mode == DISPLAY_TIMES) line += counters_text(*this, mode);
  flush_info(level, "\n%s", line.c_str());
}

template <class Self, class Visit>
void Tsvm_train_val_info::visit_record(Self& self, Visit visit) {
  // The base comes first, then the counters, then the times, and line_end closes the record.
  // Writer and reader both follow this order.
  Ttrain_val_info::visit_record(base_part(self), visit);
  const Visit in_form = visit.in(number_form);
  for_each_counter([&](auto counter) { in_form(self.*counter); });
  for (const auto time : further_times) in_form(self.*time);
  in_form(line_end);
}

bool Tsvm_train_val_info::is_sound() const {
  return Ttrain_val_info::is_sound() &&
         std::ranges::all_of(further_times, [this](auto time) { return is_time_value(this->*time); });
}

void Tsvm_train_val_info::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }

void Tsvm_train_val_info::read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

}  // namespace nimbar
