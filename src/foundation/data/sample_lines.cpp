// A sample as a line of a data file:
//
//     .nla   x1, ..., xd                 .csv   label, x1, ..., xd             .lsv   label  i:xi  j:xj  ...
//     .uci   x1, ..., xd, label          .wsv   label, x1, ..., xd, weight
//
// Values are parted by blanks or by one of ",:;". A line may begin with a quoted row name, and a file with a header of
// quoted column names. Every line must be ended, so that a file that was cut short does not pass for a whole one.
//
// A line that the library writes with all digits, for a model that depends on its samples, is read as a record: its
// values in the form and with the separators that the writer gives them, and nothing else.

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "foundation/data/sample.h"
#include "foundation/io/file.h"
#include "foundation/io/text_record.h"

namespace nimbar {

namespace {

bool starts_with_label(unsigned type) { return type == CSV || type == WSV || type == LSV; }
bool has_trailing_value(unsigned type) { return type == WSV || type == UCI; }

constexpr Tnumber_form all_digits{.all_digits = true};

// Reads the pieces of a line, and raises the corrupted-file error for whatever it does not expect.
class Tline_reader {
 public:
  Tline_reader(FILE* stream, Tdigits written_digits) : fp(stream), digits(written_digits) {}

  bool is_record() const { return digits == Tdigits::exact; }

  void require(bool sound) const { check_file_content(sound, fp); }

  // These three pass over blanks, which may stand around quoted names as around values.
  bool at_quote() const { return peek_behind_blanks() == '"'; }
  bool at_end_of_file() const { return peek_behind_blanks() == EOF; }
  bool at_line_end() const { return is_line_end(peek_behind_blanks()); }

  // The name may be followed by one of the separators of values.
  void skip_row_name() const {
    if (!at_quote()) return;
    getc_unlocked(fp);
    for (int c = getc_unlocked(fp); c != '"'; c = getc_unlocked(fp)) require(c != EOF);
    const int c = peek_behind_blanks();
    if (c == ',' || c == ':' || c == ';') getc_unlocked(fp);
  }

  void skip_header() const {
    while (!at_end_of_file() && !at_line_end()) getc_unlocked(fp);
    if (!at_end_of_file()) end_line();
  }

  // In a data file, passes over any white space, empty lines included.
  double number() const {
    double value = 0.0;
    if (is_record()) {
      file_read(fp, value, all_digits, ',');
      values_read++;
    } else {
      file_skip_white_space(fp);
      file_read_free(fp, value);
    }
    return value;
  }

  double next_value() const {
    begin_value();
    return number();
  }

  // The index counts from 0 here, and from 1 in the file.
  std::pair<unsigned, double> next_entry(unsigned dim_so_far) const {
    unsigned index = 0;
    double value = 0.0;
    if (is_record()) {
      file_read(fp, index, value, all_digits);
      require(value != 0.0);  // the writer leaves it out
    } else {
      begin_value();
      file_skip_white_space(fp);
      file_read_free(fp, index, value);
    }
    require(index <= INT_MAX);  // a larger one was negative in the file
    if (index <= dim_so_far) exit_on_file_error(FILE_INDICES_NOT_INCREASING, fp);
    return {index - 1, value};
  }

  void end_line() const {
    require(at_line_end());
    if (is_record())
      file_read_line_end(fp);
    else if (getc_unlocked(fp) == '\r' && peek_behind_blanks() == '\n')
      getc_unlocked(fp);
  }

  void rewind() const { require(std::fseek(fp, 0, SEEK_SET) == 0); }

 private:
  static bool is_line_end(int c) { return c == '\n' || c == '\r'; }

  int peek() const {
    const int c = getc_unlocked(fp);
    if (c != EOF) return std::ungetc(c, fp);
    require(!ferror_unlocked(fp));
    return EOF;
  }

  int peek_behind_blanks() const {
    int c = peek();
    for (; c == ' '; c = peek()) getc_unlocked(fp);
    return c;
  }

  void begin_value() const {
    if (is_record()) {
      if (values_read > 0) file_read_separator(fp, ',');
      return;
    }
    const int c = peek_behind_blanks();
    if (c == ',' || c == ':' || c == ';')
      getc_unlocked(fp);
    else
      require(c == '+' || c == '-' || (c >= '0' && c <= '9'));
  }

  FILE* fp;
  Tdigits digits;
  mutable unsigned values_read = 0;  // in a record, the first value of the line has no separator before it
};

// The dimension may come from the file itself, so memory grows only with the values that are there.
std::vector<double> read_coordinates(const Tline_reader& line, unsigned dim) {
  std::vector<double> coordinates;
  coordinates.reserve(std::min(dim, 1024U));
  while (coordinates.size() < dim) coordinates.push_back(line.next_value());
  return coordinates;
}

void write_value(FILE* fp, double value, Tdigits digits, const char* separator) {
  if (digits == Tdigits::exact)
    file_write_exact(fp, value, separator);
  else
    file_write_general(fp, value, separator);
}

void write_dense_line(FILE* fp, const Tsample& sample, unsigned type, unsigned dim, Tdigits digits) {
  const char* separator = "";
  const auto append = [&](double value) {
    file_write_bytes(fp, std::exchange(separator, ", "));
    write_value(fp, value, digits, "");
  };
  if (starts_with_label(type)) append(sample.label);
  for (unsigned i = 0; i < sample.dim(); i++) append(sample.coord(i));
  for (unsigned i = sample.dim(); i < dim; i++) append(0.0);
  if (has_trailing_value(type)) append(type == WSV ? sample.weight : sample.label);
}

void write_entry(FILE* fp, unsigned index, double value, Tdigits digits) {
  if (value == 0.0) return;
  if (digits == Tdigits::exact) {
    file_write(fp, index + 1, ":");
    file_write_exact(fp, value, "  ");
  } else {
    file_write(fp, index + 1, value, "");
  }
}

void write_sparse_line(FILE* fp, const Tsample& sample, Tdigits digits) {
  write_value(fp, sample.label, digits, " ");
  sample.for_each_stored([&](unsigned i, double value) { write_entry(fp, i, value, digits); });
}

}  // namespace

unsigned Tsample::read_from_file(FILE* fp, unsigned type, unsigned& dim, Tdigits digits) {
  const Tline_reader line(fp, digits);
  if (line.at_end_of_file()) return SAMPLE_END_OF_FILE;
  if (!line.is_record()) {
    line.skip_row_name();
    if (line.at_quote()) {
      line.skip_header();
      line.skip_row_name();
    }
  }

  destroy();
  create();
  const double leading_label = starts_with_label(type) ? line.number() : 0.0;

  if (type == LSV) {
    while (!line.at_line_end()) {
      const auto [index, value] = line.next_entry(dim_);
      append_entry(index, value);
    }
    dim = dim_;
  } else {
    const std::vector<double> coordinates = read_coordinates(line, dim);
    create(dim);
    std::ranges::copy(coordinates, dense_coords_.begin());
  }
  update_squared_norm();

  if (has_trailing_value(type)) line.require(dim > 0);
  labeled = type != NLA;
  label = type == UCI ? line.next_value() : leading_label;
  if (type == WSV) weight = line.next_value();
  line.require(weight > 0.0);
  line.end_line();
  return SAMPLE_READ;
}

unsigned Tsample::get_dim_from_file(FILE* fp, unsigned type, unsigned& dim) const {
  const Tline_reader line(fp, Tdigits::six);
  line.rewind();
  if (line.at_quote()) line.skip_header();
  line.skip_row_name();
  if (!is_dense_data_type(type)) return SAMPLE_TYPE_NOT_PROBED;

  if (starts_with_label(type)) line.number();
  unsigned count = 0;
  for (; !line.at_line_end(); count++) line.next_value();
  line.rewind();
  dim = has_trailing_value(type) && count > 0 ? count - 1 : count;
  return SAMPLE_READ;
}

void Tsample::write_to_file(FILE* fp, unsigned type, unsigned dim, Tdigits digits) const {
  if (fp == nullptr) return;
  if (type == LSV)
    write_sparse_line(fp, *this, digits);
  else
    write_dense_line(fp, *this, type, dim, digits);
  file_write_eol(fp);
}

}  // namespace nimbar
