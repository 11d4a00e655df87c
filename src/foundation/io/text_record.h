#pragma once

// The values that logs, auxiliary files and solution files are made of. Writers fix the bytes, and readers take back
// exactly what a writer could have made of them: each value in the form that the writer gives it, on the line where
// the writer put it, and a line end wherever the writer wrote one. Only the blanks around the values, Windows line
// ends, and the last line end of a file, which hosts and editors like to change, are free. Both use a decimal point in
// every locale.
//
// A writer does nothing on a null stream, which is how optional files are switched off, and raises an IO error that
// names the file if the write fails. A reader raises the corrupted-file error if its value is not there, if a line
// end comes before it, or if it has another form than its writer gives it. A number ends at white space, at the end of
// the file, or at the separator that its layout puts behind it, so two numbers whose blank was lost, or a number that
// was cut short, are not taken for others. Only a number with all its digits, cut after its 15th decimal or further
// on, leaves the text of another number in a form that the writer gives.
//
// A counted vector stands on lines of its own: the count ends its line, and the elements fill the next one, or the
// next lines, one element vector after the other, and an empty line. So a count which its elements do not meet is
// found where it is, and not taken for something else further on.

#include <algorithm>
#include <concepts>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/io/file.h"

namespace nimbar {

// Smaller magnitudes are written as 0.
inline constexpr double smallest_in_record = 1e-14;
// Of a smaller number, 15 decimals keep fewer than nine digits.
inline constexpr double tiny_in_record = 1e-7;

// The forms in which a record writes its doubles, and so the texts that its reader takes for them. A double has
// 15 decimals, and is 0 below `smallest_in_record`, unless it is written with the shortest digits that read back as the
// very same value. A value that is not a number is written as the formatting writes it: nan, -nan, inf or -inf.
struct Tnumber_form {
  // For fields that mean something however small they are: below this magnitude, a double that 15 decimals would
  // change is written with all its digits.
  double exact_below = 0.0;
  // For records whose values are compared again after a trip through a file: every double is written with the shortest
  // digits that read back as the very same value.
  bool all_digits = false;
  // With `all_digits`, for files whose formats give the doubles 15 decimals, as other writers of them do: the reader
  // takes those too, as the values that they name.
  bool reads_15_decimals = false;
};

// Whether 15 decimals give back the very same double.
bool survives_15_decimals(double value);
// The double that a reader gets back from the 15 decimals of a record.
double as_15_decimals(double value);

// For values that must come back as the very same double: those that 15 decimals would change have all their digits,
// the others their 15 decimals. So its reader takes whatever the forms with fewer digits wrote, as the same values.
inline constexpr Tnumber_form exact_form{.exact_below = std::numeric_limits<double>::infinity()};

// For values that must come back as the very same double, in files whose formats give them 15 decimals, as other
// writers of them do: every value has all its digits, and the reader takes the 15 decimals too.
inline constexpr Tnumber_form all_digits_or_15_decimals{.all_digits = true, .reads_15_decimals = true};

// With 15 decimals and a blank, as "%3.15f " gives them, then the separator.
void file_write(FILE* fp, double value, const char* separator = " ");
// With six significant digits, as "%g" gives them: for data files that people read.
void file_write_general(FILE* fp, double value, const char* separator);
void file_write(FILE* fp, bool value, const char* separator = " ");
void file_write(FILE* fp, int value, const char* separator = " ");
void file_write(FILE* fp, unsigned value, const char* separator = " ");
void file_write(FILE* fp, unsigned index, double value, const char* separator);
// The quoted text of a record ends at its first double quotation mark, and hosts change the line ends of the files that
// they pass on: a text that holds either cannot come back as it was.
bool fits_in_quotes(std::string_view text);
// The text as a message quotes it, with its line ends written as \n and \r: printed as they are, they would split the
// message or, on a terminal, overwrite the start of its line.
std::string shown_in_quotes(std::string_view text);
// Raises an IO error for a text that does not fit in quotes. The role begins the message, and quotes the text as
// `shown_in_quotes` gives it: "The value 'a\nb' of the key 'A'".
void check_fits_in_quotes(std::string_view text, const std::string& role);

// Raises an IO error for a text that does not fit in quotes, before it writes a byte.
void file_write(FILE* fp, const std::string& text, const char* separator = " ");
void file_write(FILE* fp, const char* text, const char* separator = " ");
void file_write_eol(FILE* fp);
// The shortest digits that read back as this very value, however small it is.
void file_write_exact(FILE* fp, double value, const char* separator);
// As they are, without quotation marks.
void file_write_bytes(FILE* fp, std::string_view bytes);

// The number may also end at `separator`, which stays in the stream.
void file_read(FILE* fp, double& value, Tnumber_form form = {}, char separator = ' ');
// 0 or 1.
void file_read(FILE* fp, bool& value);
// As "%d" writes it: no plus sign, no leading zeros, and no minus sign before 0.
void file_read(FILE* fp, int& value);
// From -2^31 on, as the writer turns the values from 2^31 on.
void file_read(FILE* fp, unsigned& value);
void file_read(FILE* fp, unsigned& index, double& value, Tnumber_form form = {});
// Only blanks may come before the opening quotation mark, and white space after the closing one. The text between them
// must fit in quotes.
void file_read(FILE* fp, std::string& text);

// Passes over blanks and one line end, which the end of the file may stand for. Anything else is a corrupted file.
void file_read_line_end(FILE* fp);
// Passes over blanks and the separator, which must come before the line ends.
void file_read_separator(FILE* fp, char separator);
// For files that people write, whose values may spread over the lines as they like.
void file_skip_white_space(FILE* fp);
// Whether nothing but white space is left. Passes over it.
bool file_at_end_behind_white_space(FILE* fp);
// Whether the next character is white space, or there is none. Reads nothing.
bool file_at_white_space_or_end(FILE* fp);

// Raw bytes that close a file: their number on a line, the bytes, and a line end. The reader takes exactly that many
// bytes, then at most that line end: anything further means that the number or the bytes were changed.
void file_write_closing_bytes(FILE* fp, std::string_view bytes);
std::string file_read_closing_bytes(FILE* fp);

// Named texts, one a line with the name first, and an empty line after them. Each name comes once.
void file_write(FILE* fp, const std::map<std::string, std::string>& entries);
void file_read(FILE* fp, std::map<std::string, std::string>& entries);

// Numbers as people write them, for data files and for files written by hand: any decimal or hexadecimal number that
// the C library reads, infinite and out of range ones among them, and integers with a sign or with leading zeros. The
// number ends where such a number ends, and the rest stays in the stream.
void file_read_free(FILE* fp, double& value);
void file_read_free(FILE* fp, bool& value);  // any integer, true unless it is 0
void file_read_free(FILE* fp, int& value);
void file_read_free(FILE* fp, unsigned& value);
void file_read_free(FILE* fp, unsigned& index, double& value);

// A file written by hand may spread its values over the lines as it likes, and write its numbers as it likes.
enum class Tlayout { as_written, free };

template <class T>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;

// A record says its layout once, for the writer and the reader, and which forms its numbers take. Its fields may be
// the values above, `line_end`, index:value pairs, and other records:
//
//     static constexpr Tnumber_form number_form = exact_form;
//     template <class Self, class Visit> static void visit_record(Self& self, Visit visit) {
//       visit(self.type, self.neg_weight, self.pos_weight, line_end);
//     }
//     bool is_sound() const { return neg_weight >= 0.0 && pos_weight >= 0.0; }
//     void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
//     void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
//
// A record that is a field of another one writes and reads its numbers in its own forms. The reader reads a record
// through its layout, or through its `read_from_file` if it cannot see the layout, and then refuses the file unless the
// record's `is_sound`, where it has one, admits what was read; so a record is checked whether it is read for itself or
// as a field of another one. Its `read_from_file` therefore leaves everything to the reader. A derived record says its
// own layout, and its `is_sound` includes its base's.
inline constexpr struct Tline_end {
} line_end;

// An index and a value that stand together, as "index:value".
template <class Tindex, class Tvalue>
struct Tindexed {
  Tindex& index;
  Tvalue& value;
};
template <class T>
inline constexpr bool is_indexed = false;
template <class Tindex, class Tvalue>
inline constexpr bool is_indexed<Tindexed<Tindex, Tvalue>> = true;

// The element at `k` of a list that a record visits in order. A reader appends it first, so that a count which the
// file does not back allocates nothing.
template <class Telement>
const Telement& element_at(const std::vector<Telement>& list, std::size_t k) {
  return list[k];
}
template <class Telement>
Telement& element_at(std::vector<Telement>& list, std::size_t k) {
  if (k == list.size()) list.emplace_back();
  return list[k];
}

struct Trecord_writer {
  FILE* fp;
  Tnumber_form form = {};

  // For the fields of a record whose numbers take other forms.
  Trecord_writer in(Tnumber_form other) const { return {fp, other}; }

  template <class... Tfields>
  void operator()(const Tfields&... fields) const {
    if (fp != nullptr) (write(fields), ...);
  }

  template <class Tfield>
  void write(const Tfield& field) const {
    if constexpr (std::same_as<Tfield, Tline_end>) {
      file_write_eol(fp);
    } else if constexpr (requires { field.write_to_file(fp); }) {
      field.write_to_file(fp);
    } else if constexpr (is_indexed<Tfield>) {
      file_write(fp, static_cast<unsigned>(field.index), ":");
      write(static_cast<double>(field.value));
    } else if constexpr (std::same_as<Tfield, double>) {
      write(field, " ");
    } else if constexpr (is_vector<Tfield>) {
      write_list(field);
    } else {
      file_write(fp, field);
    }
  }
  void write(double value, const char* separator) const;

 private:
  template <class Telement>
  void write_list(const std::vector<Telement>& elements) const {
    file_write(fp, static_cast<unsigned>(elements.size()), std::same_as<Telement, double> ? "\n" : " \n");
    for (const Telement& element : elements) {
      if constexpr (std::same_as<Telement, double>)
        write(element, "");
      else
        write(element);
    }
    if (!elements.empty()) file_write_eol(fp);
  }
};

// The forms in which a record writes its numbers.
template <class Trecord>
constexpr Tnumber_form number_form_of() {
  if constexpr (requires { Trecord::number_form; })
    return Trecord::number_form;
  else
    return {};
}

// Reads nothing from a null stream. In the free layout, line ends are white space like any other.
struct Trecord_reader {
  FILE* fp;
  Tnumber_form form = {};
  Tlayout layout = Tlayout::as_written;

  Trecord_reader in(Tnumber_form other) const { return {fp, other, layout}; }

  template <class... Tfields>
  void operator()(Tfields&&... fields) const {
    if (fp != nullptr) (read(fields), ...);
  }

  template <class Tfield>
  void read(Tfield& field) const {
    if constexpr (std::same_as<Tfield, const Tline_end>) {
      if (layout == Tlayout::as_written) file_read_line_end(fp);
    } else if constexpr (requires { Tfield::visit_record(field, *this); }) {
      Tfield::visit_record(field, Trecord_reader{fp, number_form_of<Tfield>()});
      check_soundness(field);
    } else if constexpr (requires { field.read_from_file(fp); }) {
      field.read_from_file(fp);
      check_soundness(field);
    } else if constexpr (is_vector<Tfield>) {
      read_list(field);
    } else {
      if (layout == Tlayout::free) file_skip_white_space(fp);
      read_value(field);
    }
  }

 private:
  template <class Trecord>
  void check_soundness(const Trecord& record) const {
    // The name of this function, with the type of the record in it, says which record refused the file.
    if constexpr (requires { record.is_sound(); }) check_file_content(record.is_sound(), fp, __PRETTY_FUNCTION__);
  }

  template <class Tvalue>
  void read_value(Tvalue& value) const {
    if constexpr (is_indexed<Tvalue>) {
      if (layout == Tlayout::free)
        file_read_free(fp, value.index, value.value);
      else
        file_read(fp, value.index, value.value, form);
    } else if constexpr (!std::is_arithmetic_v<Tvalue>) {
      file_read(fp, value);
    } else if (layout == Tlayout::free) {
      file_read_free(fp, value);
    } else if constexpr (std::same_as<Tvalue, double>) {
      file_read(fp, value, form);
    } else {
      file_read(fp, value);
    }
  }

  // The vector grows with the elements that are read.
  template <class Telement>
  void read_list(std::vector<Telement>& elements) const {
    unsigned count = 0;
    read(count);
    read(line_end);
    elements.clear();
    for (unsigned i = 0; i < count; i++) read(elements.emplace_back());
    if (count > 0) read(line_end);
  }
};

template <class Telement>
void file_read(FILE* fp, std::vector<Telement>& elements, Tlayout layout = Tlayout::as_written) {
  Trecord_reader{.fp = fp, .layout = layout}(elements);
}

}  // namespace nimbar
