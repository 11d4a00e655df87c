#include "foundation/io/text_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/c_locale.h"
#include "foundation/console.h"
#include "foundation/io/file.h"

// Files may hold millions of numbers, so these go through <charconv> and the unlocked stream functions, which are
// several times faster than printf and scanf. A stream belongs to one thread at a time.

namespace nimbar {

namespace {

// The largest double with 15 decimals fits.
using Tnumber_text = std::array<char, 330>;

// `notation` is what std::to_chars takes after the value.
template <class Tnumber, class... Tnotation>
std::string_view text_of(Tnumber_text& buffer, Tnumber value, Tnotation... notation) {
  return {buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, notation...).ptr};
}

template <class Tnumber, class... Tnotation>
void write_number(FILE* fp, Tnumber value, Tnotation... notation) {
  if (fp == nullptr) return;
  Tnumber_text buffer;
  file_write_bytes(fp, text_of(buffer, value, notation...));
}

template <class... Tnotation>
bool is_written_as(std::string_view text, double value, Tnotation... notation) {
  Tnumber_text buffer;
  return text == text_of(buffer, value, notation...);
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }
bool is_white_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_line_end(int c) { return c == '\n' || c == '\r'; }
bool is_blank(int c) { return is_white_space(c) && !is_line_end(c); }

// A value stands on the line of the one before it: reaching a line end first means that the file is corrupted.
int first_on_line(FILE* fp) {
  int c = getc_unlocked(fp);
  while (is_blank(c)) c = getc_unlocked(fp);
  check_file_content(!is_line_end(c), fp);
  return c;
}

// Gives back the character that ended a number. If that was a read error, the number may have been cut short.
void unread(int c, FILE* fp) {
  if (c == EOF)
    check_file_content(!ferror_unlocked(fp), fp);
  else
    std::ungetc(c, fp);
}

int peek(FILE* fp) {
  const int c = getc_unlocked(fp);
  unread(c, fp);
  return c;
}

// A number of a record runs up to white space, the end of the file or the separator, which stays in the stream. A word
// longer than the text of the largest double is no number that a writer makes. The shape of the fixed notation is noted
// on the way, which mostly saves formatting the value again.
class Tword {
 public:
  Tword(FILE* fp, int separator) {
    // Locals, since a store into the text may alias any member.
    std::size_t count = 0;
    std::size_t point_at = 0;
    bool digits_only = true;
    for (int c = first_on_line(fp);; c = getc_unlocked(fp)) {
      if (c == EOF || c == separator || is_white_space(c)) {
        unread(c, fp);
        break;
      }
      check_file_content(count < text.size(), fp);
      if (c == '.' && point_at == 0)
        point_at = count;
      else if (!is_digit(c) && !(c == '-' && count == 0))
        digits_only = false;
      text[count++] = static_cast<char>(c);
    }
    length = count;
    point = point_at;
    only_digits = digits_only;
  }

  std::string_view view() const { return {text.data(), length}; }

  // Whether the whole word is the number.
  bool parses_to(double& value) const {
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    return error == std::errc() && end == text.data() + length;
  }

  // An optional minus sign, the digits before the point without leading zeros, the point, and 15 decimals.
  bool has_fixed_shape() const {
    const std::size_t first = text[0] == '-' ? 1 : 0;
    return only_digits && point > first && length - point == 16 && (text[first] != '0' || point == first + 1);
  }

 private:
  Tnumber_text text;
  std::size_t length = 0;
  std::size_t point = 0;  // 0 for none, since no number of a record begins with its point
  bool only_digits = true;
};

// What the writer makes of the value with 15 decimals. Below 8, a double lies closer than half the last decimal to any
// text of that shape which it is read from, so the text is what the formatting gives. Larger ones are formatted.
bool is_fixed_text(const Tword& word, double value) {
  if (std::abs(value) < smallest_in_record) return word.view() == "0.000000000000000";
  if (std::abs(value) < 8.0 && word.has_fixed_shape()) return true;
  return is_written_as(word.view(), value, std::chars_format::fixed, 15);
}

bool is_shortest_text(const Tword& word, double value) {
  return is_written_as(word.view(), value, std::chars_format::general);
}

// Whether the writer of this form could have made the text of the value.
bool is_in_form(const Tword& word, double value, Tnumber_form form) {
  if (form.all_digits) return is_shortest_text(word, value) || (form.reads_15_decimals && is_fixed_text(word, value));
  if (is_fixed_text(word, value)) return true;
  return std::abs(value) < form.exact_below && !survives_15_decimals(value) && is_shortest_text(word, value);
}

// As "%d" writes them: 0, or digits that begin with another one, after a minus sign or not. `separator` may end the
// number.
int read_integer(FILE* fp, int separator = ' ') {
  int c = first_on_line(fp);
  const bool is_negative = c == '-';
  if (is_negative) c = getc_unlocked(fp);
  const bool is_zero = c == '0';
  check_file_content(is_digit(c) && !(is_zero && is_negative), fp);

  const std::int64_t limit = is_negative ? -std::int64_t{INT_MIN} : INT_MAX;
  std::int64_t magnitude = c - '0';
  for (c = getc_unlocked(fp); is_digit(c); c = getc_unlocked(fp)) {
    magnitude = 10 * magnitude + (c - '0');
    check_file_content(magnitude <= limit && !is_zero, fp);
  }
  check_file_content(c == EOF || c == separator || is_white_space(c), fp);
  unread(c, fp);
  return static_cast<int>(is_negative ? -magnitude : magnitude);
}

// Whole numbers as people write them. The "1" of "1.5" is no integer. Only the index of a pair ends at its ':'.
std::int64_t read_free_integer(FILE* fp, std::int64_t largest, int ending = ' ') {
  int c = first_on_line(fp);
  const bool is_negative = c == '-';
  if (is_sign(c)) c = getc_unlocked(fp);
  check_file_content(is_digit(c), fp);

  const std::int64_t limit = is_negative ? -std::int64_t{INT_MIN} : largest;
  std::int64_t magnitude = 0;
  for (; is_digit(c); c = getc_unlocked(fp)) {
    magnitude = 10 * magnitude + (c - '0');
    check_file_content(magnitude <= limit, fp);
  }
  check_file_content(c == EOF || c == ending || is_white_space(c), fp);
  unread(c, fp);
  return is_negative ? -magnitude : magnitude;
}

bool may_be_in_decimal(int c) { return is_digit(c) || c == '.' || is_sign(c) || c == 'e' || c == 'E'; }

// Reads an everyday decimal number. Anything else ("inf", "+1", "0x1p3", "1e999", "1-2") is left in the stream.
bool read_plain_decimal(FILE* fp, double& value) {
  std::array<char, 64> text;
  std::size_t length = 0;
  int c = first_on_line(fp);
  for (; may_be_in_decimal(c) && length < text.size(); c = getc_unlocked(fp)) text[length++] = static_cast<char>(c);
  unread(c, fp);

  if (length < text.size() && c != 'x' && c != 'X') {
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error == std::errc() && end == text.data() + length) return true;
  }
  // The GNU C library takes back any number of characters.
  while (length > 0) std::ungetc(text[--length], fp);
  return false;
}

}  // namespace

double as_15_decimals(double value) {
  if (!std::isfinite(value)) return value;
  if (std::abs(value) < smallest_in_record) return 0.0;
  Tnumber_text buffer;
  const std::string_view text = text_of(buffer, value, std::chars_format::fixed, 15);
  double read = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), read);
  return read;
}

// From 8 on, doubles lie further apart than a unit of the 15th decimal, so that its text names each of them.
bool survives_15_decimals(double value) {
  const double magnitude = std::abs(value);
  return value == 0.0 || magnitude >= 8.0 ||
         (magnitude >= smallest_in_record && std::round(value * 1e15) / 1e15 == value);
}

void file_write_bytes(FILE* fp, std::string_view bytes) {
  if (fp == nullptr || bytes.empty()) return;
  if (fwrite_unlocked(bytes.data(), 1, bytes.size(), fp) != bytes.size()) exit_on_write_error(fp);
}

void file_write(FILE* fp, double value, const char* separator) {
  write_number(fp, std::abs(value) < smallest_in_record ? 0.0 : value, std::chars_format::fixed, 15);
  file_write_bytes(fp, " ");
  file_write_bytes(fp, separator);
}

void file_write_general(FILE* fp, double value, const char* separator) {
  write_number(fp, std::abs(value) < smallest_in_record ? 0.0 : value, std::chars_format::general, 6);
  file_write_bytes(fp, separator);
}

void file_write_exact(FILE* fp, double value, const char* separator) {
  write_number(fp, value, std::chars_format::general);
  file_write_bytes(fp, separator);
}

void file_write(FILE* fp, int value, const char* separator) {
  write_number(fp, value);
  file_write_bytes(fp, separator);
}

void file_write(FILE* fp, bool value, const char* separator) { file_write(fp, static_cast<int>(value), separator); }

// Values from 2^31 on appear as negative numbers, which the reader turns back.
void file_write(FILE* fp, unsigned value, const char* separator) { file_write(fp, static_cast<int>(value), separator); }

void file_write(FILE* fp, unsigned index, double value, const char* separator) {
  file_write(fp, index, ":");
  file_write(fp, value);
  file_write_bytes(fp, separator);
}

bool fits_in_quotes(std::string_view text) { return text.find_first_of("\"\n\r") == std::string_view::npos; }

std::string shown_in_quotes(std::string_view text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return shown;
}

void check_fits_in_quotes(std::string_view text, const std::string& role) {
  if (fits_in_quotes(text)) return;
  const char* held = text.find('"') != std::string_view::npos ? "a double quotation mark" : "a line end";
  flush_exit(ERROR_IO, "%s cannot be stored unchanged in a file, since it holds %s.", role.c_str(), held);
}

void file_write(FILE* fp, const std::string& text, const char* separator) {
  if (fp == nullptr) return;
  check_fits_in_quotes(
      text, formatted("The text '%s' for file '%s'", shown_in_quotes(text).c_str(), get_filename_of_fp(fp).c_str()));
  file_write_bytes(fp, '"' + text + '"' + separator);
}

void file_write(FILE* fp, const char* text, const char* separator) { file_write(fp, std::string(text), separator); }

void file_write_eol(FILE* fp) { file_write_bytes(fp, "\n"); }

void Trecord_writer::write(double value, const char* separator) const {
  if (form.all_digits || (std::abs(value) < form.exact_below && !survives_15_decimals(value)))
    file_write_exact(fp, value, " ");
  else
    file_write(fp, value, "");
  file_write_bytes(fp, separator);
}

void file_read(FILE* fp, double& value, Tnumber_form form, char separator) {
  const Tword word(fp, separator);
  double read = 0.0;
  check_file_content(word.parses_to(read) && is_in_form(word, read, form), fp);
  value = read;
}

void file_read(FILE* fp, bool& value) {
  const int read = read_integer(fp);
  check_file_content(read == 0 || read == 1, fp);
  value = read == 1;
}

void file_read(FILE* fp, int& value) { value = read_integer(fp); }

void file_read(FILE* fp, unsigned& value) { value = static_cast<unsigned>(read_integer(fp)); }

void file_read(FILE* fp, unsigned& index, double& value, Tnumber_form form) {
  index = static_cast<unsigned>(read_integer(fp, ':'));
  check_file_content(getc_unlocked(fp) == ':' && !is_white_space(peek(fp)), fp);
  file_read(fp, value, form);
}

void file_read_free(FILE* fp, double& value) {
  if (read_plain_decimal(fp, value)) return;
  const Tc_locale locale;
  check_file_content(std::fscanf(fp, "%lf", &value) == 1, fp);
}

void file_read_free(FILE* fp, bool& value) { value = read_free_integer(fp, INT_MAX) != 0; }

void file_read_free(FILE* fp, int& value) { value = static_cast<int>(read_free_integer(fp, INT_MAX)); }

void file_read_free(FILE* fp, unsigned& value) { value = static_cast<unsigned>(read_free_integer(fp, UINT_MAX)); }

void file_read_free(FILE* fp, unsigned& index, double& value) {
  index = static_cast<unsigned>(read_free_integer(fp, UINT_MAX, ':'));
  check_file_content(getc_unlocked(fp) == ':', fp);
  file_read_free(fp, value);
}

void file_read(FILE* fp, std::string& text) {
  const auto next = [fp] {
    const int c = getc_unlocked(fp);
    check_file_content(c != EOF, fp);
    return static_cast<char>(c);
  };
  check_file_content(first_on_line(fp) == '"', fp);
  text.clear();
  for (char c = next(); c != '"'; c = next()) text += c;
  check_file_content(fits_in_quotes(text) && file_at_white_space_or_end(fp), fp);
}

void file_read_line_end(FILE* fp) {
  int c = getc_unlocked(fp);
  while (is_blank(c)) c = getc_unlocked(fp);
  if (c == '\r') c = getc_unlocked(fp);
  if (c == EOF) unread(c, fp);
  check_file_content(c == '\n' || c == EOF, fp);
}

void file_read_separator(FILE* fp, char separator) { check_file_content(first_on_line(fp) == separator, fp); }

void file_skip_white_space(FILE* fp) {
  int c = getc_unlocked(fp);
  while (is_white_space(c)) c = getc_unlocked(fp);
  unread(c, fp);
}

bool file_at_end_behind_white_space(FILE* fp) {
  file_skip_white_space(fp);
  return peek(fp) == EOF;
}

bool file_at_white_space_or_end(FILE* fp) {
  const int c = peek(fp);
  return c == EOF || is_white_space(c);
}

void file_write_closing_bytes(FILE* fp, std::string_view bytes) {
  if (bytes.size() > UINT_MAX)
    flush_exit(ERROR_IO, "File '%s' cannot hold %zu bytes of data.", get_filename_of_fp(fp).c_str(), bytes.size());
  file_write(fp, static_cast<unsigned>(bytes.size()));
  file_write_eol(fp);
  file_write_bytes(fp, bytes);
  file_write_eol(fp);
}

// Reads piece by piece, so that a length which the file does not back allocates nothing.
std::string file_read_closing_bytes(FILE* fp) {
  unsigned length = 0;
  file_read(fp, length);
  file_read_line_end(fp);
  std::string bytes;
  while (bytes.size() < length) {
    std::array<char, BUFSIZ> piece;
    const std::size_t count = std::min<std::size_t>(piece.size(), length - bytes.size());
    check_file_content(fread_unlocked(piece.data(), 1, count, fp) == count, fp);
    bytes.append(piece.data(), count);
  }
  int c = getc_unlocked(fp);
  if (c == '\r') c = getc_unlocked(fp);
  if (c == '\n') c = getc_unlocked(fp);
  unread(c, fp);
  check_file_content(c == EOF, fp);
  return bytes;
}

void file_write(FILE* fp, const std::map<std::string, std::string>& entries) {
  file_write(fp, static_cast<unsigned>(entries.size()));
  file_write_eol(fp);
  for (const auto& [name, text] : entries) {
    file_write(fp, name);
    file_write(fp, text);
    file_write_eol(fp);
  }
  file_write_eol(fp);
}

void file_read(FILE* fp, std::map<std::string, std::string>& entries) {
  unsigned count = 0;
  file_read(fp, count);
  file_read_line_end(fp);
  std::map<std::string, std::string> read;
  for (unsigned i = 0; i < count; i++) {
    std::string name;
    std::string text;
    file_read(fp, name);
    file_read(fp, text);
    file_read_line_end(fp);
    check_file_content(read.emplace(std::move(name), std::move(text)).second, fp);
  }
  file_read_line_end(fp);
  entries = std::move(read);
}

}  // namespace nimbar
