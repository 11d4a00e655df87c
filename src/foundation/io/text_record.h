#pragma once

// The values that logs, auxiliary files and solution files are made of. Writers fix the bytes, and readers take back
// exactly what a writer could have made of them: each value on the line where the writer put it, and a line end
// wherever the writer wrote one. Only the blanks around the values, Windows line ends, and the last line end of a file,
// which hosts and editors like to change, are free. Both use a decimal point in every locale.
//
// A writer does nothing on a null stream, which is how optional files are switched off, and raises an IO error that
// names the file if the write fails. A reader raises the corrupted-file error if its value is not there, or if a line
// end comes before it.
//
// A counted vector stands on lines of its own: the count ends its line, and the elements fill the next one, or the
// next lines, one element vector after the other, and an empty line. So a count which its elements do not meet is
// found where it is, and not taken for something else further on.

#include <concepts>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace nimbar {

inline constexpr const char* record_format = "%3.15f ";
// Smaller magnitudes are written as 0.
inline constexpr double smallest_in_record = 1e-14;

void file_write(FILE* fp, double value, const char* format = record_format, const char* separator = " ");
void file_write(FILE* fp, bool value, const char* separator = " ");
void file_write(FILE* fp, int value, const char* separator = " ");
void file_write(FILE* fp, unsigned value, const char* separator = " ");
void file_write(FILE* fp, unsigned index, double value, const char* separator);
// The quoted text of a record ends at its first double quotation mark, and hosts change the line ends of the files that
// they pass on: a text that holds either cannot come back as it was.
bool fits_in_quotes(std::string_view text);
// Raises an IO error for a text that does not fit in quotes. The role begins the message: "The value of the key 'A'".
void check_fits_in_quotes(std::string_view text, const std::string& role);

// Raises an IO error for a text that does not fit in quotes, before it writes a byte.
void file_write(FILE* fp, const std::string& text, const char* separator = " ");
void file_write(FILE* fp, const char* text, const char* separator = " ");
void file_write(FILE* fp, const std::vector<double>& values, const char* format = record_format,
                const char* separator = "");
void file_write_eol(FILE* fp);
// The shortest digits that read back as this very value, however small it is.
void file_write_exact(FILE* fp, double value, const char* separator);
// As they are, without quotation marks.
void file_write_bytes(FILE* fp, std::string_view bytes);

// A count line, the elements, and a line end unless there are none.
template <class Telement>
void file_write(FILE* fp, const std::vector<Telement>& elements, const char* separator = " ") {
  static_assert(!std::same_as<Telement, std::vector<double>>, "The separator would be taken for a format.");
  file_write(fp, static_cast<unsigned>(elements.size()));
  file_write_eol(fp);
  for (const Telement& element : elements) file_write(fp, element, separator);
  if (!elements.empty()) file_write_eol(fp);
}

void file_read(FILE* fp, double& value);
void file_read(FILE* fp, bool& value);
void file_read(FILE* fp, int& value);
void file_read(FILE* fp, unsigned& value);
void file_read(FILE* fp, unsigned& index, double& value);
// Only blanks may come before the opening quotation mark, and white space after the closing one. The text between them
// must fit in quotes.
void file_read(FILE* fp, std::string& text);

// Passes over blanks and one line end, which the end of the file may stand for. Anything else is a corrupted file.
void file_read_line_end(FILE* fp);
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

// A file written by hand may spread its values over the lines as it likes.
enum class Tlayout { as_written, free };

template <class T>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;

// The vector grows with the elements that are read, so a count that the file does not back allocates nothing.
template <class Telement>
void file_read(FILE* fp, std::vector<Telement>& elements, Tlayout layout = Tlayout::as_written) {
  const bool as_written = layout == Tlayout::as_written;
  const auto read = [&](auto& value) {
    if (!as_written) file_skip_white_space(fp);
    if constexpr (is_vector<std::remove_cvref_t<decltype(value)>>)
      file_read(fp, value, layout);
    else
      file_read(fp, value);
  };
  unsigned count = 0;
  read(count);
  if (as_written) file_read_line_end(fp);
  elements.clear();
  for (unsigned i = 0; i < count; i++) read(elements.emplace_back());
  if (as_written && count > 0) file_read_line_end(fp);
}

// A record says its layout once, for the writer and the reader. Its fields may be the values above, `line_end`, and
// other records:
//
//     template <class Self, class Visit> static void visit_record(Self& self, Visit visit) {
//       visit(self.type, self.neg_weight, self.pos_weight, line_end);
//     }
//     void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }
//     void read_from_file(FILE* fp) { visit_record(*this, Trecord_reader{fp}); }
inline constexpr struct Tline_end {
} line_end;

// Of a smaller number, 15 decimals keep fewer than nine digits.
inline constexpr double tiny_in_record = 1e-7;

struct Trecord_writer {
  FILE* fp;
  // For fields that mean something however small they are: below this magnitude, a double that 15 decimals would
  // change is written with all its digits.
  double exact_below = 0.0;
  // For records whose values are compared again after a trip through a file: every double is written with the shortest
  // digits that read back as the very same value.
  bool all_digits = false;

  template <class... Tfields>
  void operator()(const Tfields&... fields) const {
    if (fp != nullptr) (write(fields), ...);
  }

  template <class Tfield>
  void write(const Tfield& field) const {
    if constexpr (std::same_as<Tfield, Tline_end>)
      file_write_eol(fp);
    else if constexpr (requires { field.write_to_file(fp); })
      field.write_to_file(fp);
    else
      file_write(fp, field);
  }
  void write(double value, const char* separator = " ") const;
  void write(const std::vector<double>& values) const;
};

// Reads nothing from a null stream. In the free layout, line ends are white space like any other.
struct Trecord_reader {
  FILE* fp;
  Tlayout layout = Tlayout::as_written;

  template <class... Tfields>
  void operator()(Tfields&... fields) const {
    if (fp != nullptr) (read(fields), ...);
  }

  template <class Tfield>
  void read(Tfield& field) const {
    if constexpr (std::same_as<Tfield, const Tline_end>) {
      if (layout == Tlayout::as_written) file_read_line_end(fp);
    } else if constexpr (requires { field.read_from_file(fp); }) {
      field.read_from_file(fp);
    } else if constexpr (is_vector<Tfield>) {
      file_read(fp, field, layout);
    } else {
      if (layout == Tlayout::free) file_skip_white_space(fp);
      file_read(fp, field);
    }
  }
};

}  // namespace nimbar
