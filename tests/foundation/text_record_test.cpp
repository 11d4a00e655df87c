/*
 * Checks the text form in which records store numbers, strings, lists, maps and raw bytes. Writing
 * is compared byte for byte, mostly through written_by and text_of, and reading through read_text
 * and is_refused, which expects an error for corrupted content. The recurring rule is that a
 * reader takes what its writer can have put there, so a cut or altered value does not pass for
 * another one. Changes that a host makes to line ends and the blanks before them are tolerated.
 */
#include "foundation/io/text_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/console.h"
#include "foundation/number_text.h"
#include "support/decimal_comma.h"
#include "support/records.h"

namespace nimbar::test {

namespace {

struct Tmixed_record {
  int integer = 0;
  double real = 0.0;
  std::string text;
  bool flag = false;
  unsigned large = 0;
  std::vector<double> reals;
  std::vector<std::vector<unsigned>> lists;

  // One layout serves both directions: Self is const when writing and mutable when reading. The
  // order of the arguments is the order in the file, so changing it changes the format. line_end
  // marks a place where the writer ends a line and the reader demands that end.
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.integer, self.real, self.text, self.flag, self.large, line_end, self.reals, self.lists);
  }
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }
  void read_from_file(FILE* fp) { visit_record(*this, Trecord_reader{fp}); }
  bool operator==(const Tmixed_record&) const = default;
};

// Counts below 10, read through a layout that the reader sees, and through one that it does not see.
struct Tsmall_count {
  unsigned count = 0;

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.count);
  }
  // The reader is handed the whole object and finds visit_record, which is public here, so it can
  // go through the fields itself.
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
  bool is_sound() const { return count < 10; }
};

// The layout is private, so a reader of an enclosing record cannot go through it and has to call
// read_from_file. is_sound has to be honoured on this way too, which the test of unsound records
// checks.
class Tprivate_small_count {
 public:
  void read_from_file(FILE* fp) { visit_record(*this, Trecord_reader{fp}); }
  bool is_sound() const { return count < 10; }

 private:
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.count);
  }
  unsigned count = 0;
};

// Holds a checked record as a single field, as a list element and as one with a hidden layout, the
// three places where the soundness check has to take effect.
struct Tcounts {
  Tsmall_count single;
  std::vector<Tsmall_count> list;
  Tprivate_small_count hidden;

  void read_from_file(FILE* fp) { Trecord_reader{fp}(single, list, hidden); }
};

template <class... Targuments>
std::string text_of(const Targuments&... arguments) {
  return written_by([&](FILE* fp) { file_write(fp, arguments...); });
}

// The values are copies that serve as targets of the read, and what they receive is dropped. Their
// types choose the overload: 0 reads an int, 0U an unsigned, 0.0 a double and false a bool. A
// number form may follow as a last argument.
template <class... Tvalues>
testing::AssertionResult is_refused(const std::string& text, Tvalues... values) {
  return is_corrupted(text, [&](FILE* fp) { file_read(fp, values...); }) << " for " << text;
}

// The edges of both notations, and values of every size.
std::vector<double> assorted_doubles() {
  std::vector<double> values = {1e-14, 0.5, 100000, 999999.5, 1e-4, 9.999995e-5, -DBL_MAX, INFINITY, -INFINITY};
  std::mt19937_64 generator(1);
  // The exponents run from -45 to 54 and the last factor is -0.5 or 0.5, so the signs alternate
  // and the sizes start at 2^-46, about 1.4e-14. The fixed seed makes the values the same in every
  // run.
  for (int i = 0; i < 2000; i++) values.push_back(std::ldexp(1.0 + generator() / 0x1p64, i % 100 - 45) * (i % 2 - 0.5));
  return values;
}

}  // namespace

TEST(TextRecord, HasFixedBytesAndReadsBack) {
  const Tmixed_record record = {INT_MIN, 0.25, "a \t\xff", true, UINT_MAX, {1.5, 2}, {{4, 7}, {}}};
  // UINT_MAX appears as -1. A list is its count, a line end and its elements, and the empty inner
  // list shows as a count of 0.
  const std::string bytes =
      "-2147483648 0.250000000000000  \"a \t\xff\" 1 -1 \n"
      "2\n1.500000000000000 2.000000000000000 \n"
      "2 \n2 \n4 7 \n0 \n\n";
  EXPECT_EQ(record_of(record), bytes);
  EXPECT_EQ(record_from<Tmixed_record>(bytes), record);
}

TEST(TextRecord, WritesSingleValues) {
  // A value too small for 15 decimals becomes a plain zero without its minus sign.
  EXPECT_EQ(text_of(-1e-15), "0.000000000000000  ");
  EXPECT_EQ(text_of(2.5, "|"), "2.500000000000000 |");
  // An unsigned followed by a double is written as a pair of index and value, joined by a colon.
  EXPECT_EQ(text_of(3U, 0.5, "|"), "3:0.500000000000000  |");
  EXPECT_EQ(text_of("literal"), "\"literal\" ");
  EXPECT_EQ(written_by([](FILE* fp) { file_write_general(fp, -1e-15, "|"); }), "0|");
  // Without a file, writing does nothing and raises no error.
  EXPECT_NO_THROW(file_write(nullptr, 1.0));
}

TEST(TextRecord, WritesDoublesAsPrintfDoes) {
  std::vector<double> values = assorted_doubles();
  values.push_back(NAN);
  // Each printf format is paired with the writer that has to match it. The values are at least
  // 1e-14 in size, so the rule that turns tiny ones into zero, which printf does not have, stays
  // out of the comparison.
  const std::pair<const char*, void (*)(FILE*, double)> writers[] = {
      {"%3.15f ", [](FILE* fp, double value) { file_write(fp, value, "\n"); }},
      {"%g", [](FILE* fp, double value) { file_write_general(fp, value, "\n"); }}};
  for (const auto& writer : writers) {
    std::string expected;
    for (const double value : values) expected += formatted(writer.first, value) + "\n";
    EXPECT_EQ(written_by([&](FILE* fp) {
                for (const double value : values) writer.second(fp, value);
              }),
              expected)
        << writer.first;
  }
}

TEST(TextRecord, ExactDoublesReadBackAsTheyWere) {
  std::vector<double> values = assorted_doubles();
  values.insert(values.end(), {1e-300, DBL_TRUE_MIN});
  const std::string text = written_by([&](FILE* fp) {
    // The count and its line end are written by hand, so that the text has the layout that the
    // reader expects of a list.
    file_write(fp, static_cast<unsigned>(values.size()));
    file_write_eol(fp);
    for (const double value : values) file_write_exact(fp, value, " ");
    file_write_eol(fp);
  });
  // The list starts out longer than the 2011 values in the text, so the reader has to replace its
  // content and its size, not just fill it.
  std::vector<double> read_back(5000);
  read_text(text, [&](FILE* fp) { Trecord_reader{fp, {.all_digits = true}}(read_back); });
  EXPECT_EQ(read_back, values);
}

// Whatever a record writes in any of its forms reads back: as the value itself where the writer kept all its digits,
// and as the value that printf gives with 15 decimals otherwise.
TEST(TextRecord, ReadsBackWhatEachFormWrites) {
  std::vector<double> values = assorted_doubles();
  values.insert(values.end(), {-1e-15, 5e-15, -0.0, 1e-300, 8.0, -7.999999999999999, 123456789.1, DBL_MAX, NAN, -NAN});
  // The forms differ in the size below which a value keeps all its digits: the default, tiny
  // values, values below 1, and the exact form.
  for (const Tnumber_form form : {Tnumber_form{}, {.exact_below = tiny_in_record}, {.exact_below = 1.0}, exact_form}) {
    std::vector<double> read_back;
    read_text(written_by([&](FILE* fp) {
                Trecord_writer{fp, form}(values);
              }),
              [&](FILE* fp) {
                Trecord_reader{fp, form}(read_back);
              });
    // A wrong size ends the test here, before the loop would index past the end.
    ASSERT_EQ(read_back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); i++) {
      const double value = values[i];
      // The expected value goes through printf and strtod with 15 decimals, after the writer's
      // rule that values below smallest_in_record become 0: -1e-15 gives 0.0.
      const double rounded =
          std::strtod(formatted("%.15f", std::abs(value) < smallest_in_record ? 0.0 : value).c_str(), nullptr);
      if (std::isnan(value))
        EXPECT_TRUE(std::isnan(read_back[i]) && std::signbit(read_back[i]) == std::signbit(value));
      else if (std::abs(value) < form.exact_below)
        EXPECT_EQ(read_back[i], value);
      else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read_back[i]), std::bit_cast<std::uint64_t>(rounded)) << value;
    }
  }
}

// The records of earlier versions wrote their numbers in these forms, whose files read in the exact form as they did.
TEST(TextRecord, TheExactFormReadsWhatEveryEarlierFormWrote) {
  // The values include some with more digits than 15 decimals hold, such as 1.0 / 3.0, and some
  // that the 15 decimals turn into zero.
  std::vector<double> values = assorted_doubles();
  values.insert(values.end(), {-1e-15, 5e-15, 1e-300, 0.035355339059327376, 1.0 / 3.0, -2e-9 / 3.0, 8.0, NAN});
  for (const Tnumber_form earlier : {Tnumber_form{}, {.exact_below = tiny_in_record}, {.exact_below = 1.0}}) {
    const std::string text = written_by([&](FILE* fp) { Trecord_writer{fp, earlier}(values); });
    std::vector<double> as_it_was, as_it_is;
    // The same text is read twice, with the form that wrote it and with exact_form, and both
    // results have to agree in their bits. A file written earlier thus keeps its meaning when it
    // is read in the exact form.
    read_text(text, [&](FILE* fp) { Trecord_reader{fp, earlier}(as_it_was); });
    read_text(text, [&](FILE* fp) { Trecord_reader{fp, exact_form}(as_it_is); });
    ASSERT_EQ(as_it_is.size(), values.size());
    for (std::size_t i = 0; i < values.size(); i++)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(as_it_is[i]), std::bit_cast<std::uint64_t>(as_it_was[i])) << values[i];
  }
}

// So neither two numbers whose blank was lost, nor a number that was cut short, nor one that a host or a person wrote
// in another way, passes for some other number.
TEST(TextRecord, ANumberHasTheFormOfItsWriterAndEndsWithIt) {
  // Refusal rests on whether the writer could have produced the text. With 15 decimals,
  // 123456789.099999994039536 is the expansion of a double, but 123456789.123456789012345 is not.
  // With all digits, 0.1 passes and 0.10 does not. With exact_below at tiny_in_record, 1e-20 is
  // below the limit and passes, while 1e-08 has to appear as 0.000000010000000. The first refused
  // text is two numbers whose blank was lost.
  const struct {
    Tnumber_form form;
    std::vector<const char*> taken;
    std::vector<const char*> refused;
  } cases[] = {
      {{},
       {"1.005578419338937", "-1.500000000000000", "0.000000000000000", "-0.000000000000010",
        "123456789.099999994039536", "nan", "-nan", "inf", "-inf"},
       {"1.0055784193389371.011964647619741", "1e", "0x1p3", "1e999", "+1.000000000000000", "1", "0.25",
        "1.00000000000000", "1.0000000000000000", "-0.000000000000000", "0.000000000000005", "01.000000000000000",
        ".500000000000000", "123456789.123456789012345", "NAN", "infinity", "1.000000000000000x",
        "1.000000000000000:", "1.000000000000000,"}},
      {{.all_digits = true},
       {"0.1", "-0", "1e-300", "5e-324", "123456.7", "nan", "-inf"},
       {"0.10", "1.0", "+1", "1e", "1E-300", "1e999", "1e-999", "0x1p3", "1.234567e+05",
        "0.1000000000000000055511151231257827"}},
      {all_digits_or_15_decimals,
       {"0.1", "1e-300", "0.100000000000000", "0.000000000000000", "-1.500000000000000", "16.805555555555557", "nan"},
       {"0.10", "1.0", "+1", "0.1000000000000000", "1.00000000000000", "-0.000000000000000", "0.000000000000005"}},
      {{.exact_below = tiny_in_record}, {"1e-20", "0.000000010000000"}, {"1e-08", "0.5", "5e-01"}},
      {{.exact_below = 1.0}, {"-1.864157261145353", "-1e-20"}, {"-1", "-1.8641", "-0.5"}},
      {exact_form,
       {"0.035355339059327", "0.035355339059327376", "0.000000000000000", "-0.000000000000010",
        "3.3333333333333337e-10", "1e-20", "5e-324", "16.805555555555557", "-inf"},
       {"0.5", "5e-01", "1e-08", "0.0353553390593270", "0.03535533905932737600", "-0.000000000000000", "16.8",
        "3.333333333333333700e-10", "0"}},
  };
  for (const auto& [form, taken, refused] : cases) {
    for (const char* text : taken) {
      EXPECT_FALSE(is_refused(text, 0.0, form)) << text;
      double value = 0.0;
      // The lambda gets a copy, since not every compiler lets it capture a structured binding.
      const Tnumber_form in_form = form;
      read_text(text, [&](FILE* fp) { file_read(fp, value, in_form); });
      // strtod gives the value to be met; a NaN needs its own test, as it is unequal to itself.
      const double expected = std::strtod(text, nullptr);
      EXPECT_TRUE(std::isnan(expected) ? std::isnan(value) : value == expected) << text;
    }
    for (const char* text : refused) EXPECT_TRUE(is_refused(text, 0.0, form));
  }

  read_text("0.5,1", [](FILE* fp) {
    double value = 0.0;
    // A comma behind a number is refused by default, as "1.000000000000000," above shows. Passed
    // as the last argument, it may end the number and is left in the file for the caller.
    file_read(fp, value, {.all_digits = true}, ',');
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(std::getc(fp), ',');
  });
}

// As "%d" writes them. An unsigned value from 2^31 on is written as a negative one.
TEST(TextRecord, AnIntegerHasTheFormOfItsWriter) {
  for (const char* text : {"0", "-1", "2147483647", "-2147483648"}) EXPECT_FALSE(is_refused(text, 0)) << text;
  for (const char* text : {"+1", "01", "00", "-0", "1.0", "1e3", "0x1", "2147483648", "1:", "1,"})
    EXPECT_TRUE(is_refused(text, 0));
  // A bool is 0 or 1 and nothing else, although other integers would convert to true.
  for (const char* text : {"2", "-1", "01", "+1"}) EXPECT_TRUE(is_refused(text, false));
  // The writer puts UINT_MAX as -1, so 4294967295 is in range but not in its form and is refused.
  // Below, -1 is read back as UINT_MAX.
  for (const char* text : {"4294967295", "2147483648", "+0"}) EXPECT_TRUE(is_refused(text, 0U));

  unsigned large = 0;
  bool flag = false;
  read_text("-1 1", [&](FILE* fp) {
    file_read(fp, large);
    file_read(fp, flag);
  });
  EXPECT_EQ(std::tuple(large, flag), std::tuple(UINT_MAX, true));
}

TEST(TextRecord, FreeNumbersReadAsScanfReadsThem) {
  // The texts cover leading blanks, hexadecimal digits, infinity, overflow and underflow. The last
  // one is 1 followed by 5000 zeros and e-5000, which is 1 again, so a reader that cuts long
  // numbers would get it wrong.
  const std::vector<std::string> texts = {
      "\t -.5e1,", "5.",    "+1",    "1-2",    "1.2.3",
      "-0x1.8p3 ", "-Inf;", "1e999", "1e-999", "1" + std::string(5000, '0') + "e-5000 "};
  for (const std::string& text : texts) {
    double expected = 0.0;
    int length = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%lf%n", &expected, &length), 1);
    read_text(text, [&](FILE* fp) {
      double value = -1.0;
      file_read_free(fp, value);
      EXPECT_EQ(value, expected) << text;
      // The position has to match that of sscanf, so not a byte behind the number may be lost:
      // "1-2" ends after 1 byte and "1.2.3" after 3.
      EXPECT_EQ(std::ftell(fp), length) << text;
    });
  }
}

TEST(TextRecord, AStringEndsAtItsClosingQuote) {
  read_text(" \"te\txt\"\t x", [](FILE* fp) {
    std::string text = "old";
    file_read(fp, text);
    EXPECT_EQ(text, "te\txt");
    // The blank, the two quotes and the five characters between them are 8 bytes; the tab after
    // the closing quote stays unread.
    EXPECT_EQ(std::ftell(fp), 8);
  });
}

// A host may turn line ends into Windows ones, cut the blanks at their ends, and drop the last one.
TEST(TextRecord, ValuesStayOnTheirLinesAndLineEndsAreWhereTheWriterPutThem) {
  // A reader that skipped any white space would find the 1 on the next line and hide that the
  // value on this line is missing.
  for (const char* text : {"\n1", " \r\n1", "\r1"}) {
    EXPECT_TRUE(is_refused(text, 0)) << text;
    EXPECT_TRUE(is_refused(text, 0.0)) << text;
  }
  EXPECT_TRUE(is_refused("\n\"a\"", std::string()));
  EXPECT_TRUE(is_refused("\"a\"b", std::string()));
  // A text that held a line end would come back with another one.
  for (const char* text : {"\"a\nb\"", "\"a \r\nb\"", "\"a\r\""}) EXPECT_TRUE(is_refused(text, std::string())) << text;

  // After the line end the next byte has to be x. This shows that exactly one line end was taken:
  // of "\n\nx" the second one is left over and fails the check.
  const auto line_end_is_read = [](const std::string& text) {
    return !is_corrupted(text, [](FILE* fp) {
      file_read_line_end(fp);
      check_file_content(std::getc(fp) == 'x', fp);
    });
  };
  for (const char* text : {"\nx", "  \nx", " \r\nx"}) EXPECT_TRUE(line_end_is_read(text)) << text;
  for (const char* text : {"x", " x", "\r x", "\n\nx"}) EXPECT_FALSE(line_end_is_read(text)) << text;
  // At the end of the file a missing line end, or one cut after its \r, is accepted.
  EXPECT_FALSE(is_corrupted(" \r", [](FILE* fp) { file_read_line_end(fp); }));
  EXPECT_FALSE(is_corrupted("", [](FILE* fp) { file_read_line_end(fp); }));
}

// The bytes of a caller may hold line ends themselves, so a changed length must not be made good by them.
TEST(TextRecord, ClosingBytesAreExactlyTheirLengthAndTheLineEndAfterThem) {
  const std::string bytes = "line one\nline two\n";
  const std::string written = written_by([&](FILE* fp) { file_write_closing_bytes(fp, bytes); });
  EXPECT_EQ(written, "18 \n" + bytes + "\n");

  // The start value "none" tells a result that was read as empty from one that was not read.
  const auto read_back = [](const std::string& text) {
    std::string read = "none";
    read_text(text, [&](FILE* fp) { read = file_read_closing_bytes(fp); });
    return read;
  };
  // The line ends around the bytes may be changed or, at the very end, missing, since they do not
  // belong to the 18 bytes.
  for (const std::string& text : {written, written.substr(0, written.size() - 1), "18 \r\n" + bytes + "\r\n"})
    EXPECT_EQ(read_back(text), bytes);
  EXPECT_EQ(read_back("0 \n"), "");

  // The line ends within the bytes were changed as well, so 20 bytes follow a count of 18. Reading
  // 18 of them leaves "\r\n" before the closing line end, which is refused.
  const std::string windows = "18 \r\nline one\r\nline two\r\n\r\n";
  for (const std::string& text : {"17 \n" + bytes + "\n", windows, written + " ", written + "\n",
                                  "20 \n" + bytes + "\n", "18 \n" + bytes.substr(1)})
    EXPECT_TRUE(is_corrupted(text, [](FILE* fp) { file_read_closing_bytes(fp); })) << text;
}

TEST(TextRecord, NamedTextsStandOneALineAndEachNameOnce) {
  const std::map<std::string, std::string> entries = {{"A", "1"}, {"B", ""}};
  const std::string written = written_by([&](FILE* fp) { file_write(fp, entries); });
  EXPECT_EQ(written, "2 \n\"A\" \"1\" \n\"B\" \"\" \n\n");
  // The second text is what a host may make of the first: Windows line ends, no blanks before them
  // and the last line end gone.
  for (const std::string& text : {written, std::string("2\r\n\"A\" \"1\"\r\n\"B\" \"\"\r\n")}) {
    std::map<std::string, std::string> read;
    read_text(text, [&](FILE* fp) { file_read(fp, read); });
    EXPECT_EQ(read, entries) << text;
  }
  // Refused are two entries on one line, a repeated name, a count that is too small, a name parted
  // from its text, missing or cut content and a text with a line end. The count of 4000000000 has
  // to fail for want of entries.
  for (const char* text : {"2 \n\"A\" \"1\" \"B\" \"\" \n\n", "2 \n\"A\" \"1\" \n\"A\" \"\" \n\n",
                           "1 \n\"A\" \"1\" \n\"B\" \"\" \n\n", "2 \n\"A\"\n\"1\" \n\"B\" \"\" \n\n", "", "many",
                           "4000000000 \n\"A\" \"1\" \n", "1 \n\"A\" \"1", "1 \n\"A\" \"two\nlines\" \n\n"})
    EXPECT_TRUE(is_refused(text, std::map<std::string, std::string>())) << text;

  // A text may hold blanks and tabs of its own.
  const std::map<std::string, std::string> spread = {{"two words", " two\tblanks "}};
  const std::string text = "1 \n\"two words\" \" two\tblanks \" \n\n";
  EXPECT_EQ(written_by([&](FILE* fp) { file_write(fp, spread); }), text);
  std::map<std::string, std::string> read;
  read_text(text, [&](FILE* fp) { file_read(fp, read); });
  EXPECT_EQ(read, spread);
}

TEST(TextRecord, MissingAndOversizedValuesAreCorruption) {
  for (const char* text : {"", " \n", "x", "-", "."}) EXPECT_TRUE(is_refused(text, 0.0));
  for (const char* text : {"", "x", "- 1", "2147483648", "-2147483649", "1.5", "1\""}) EXPECT_TRUE(is_refused(text, 0));
  for (const char* text : {"4294967296", "99999999999999999999999"}) EXPECT_TRUE(is_refused(text, 0U));
  // An index and its value belong together without blanks, so "3 :1" and "3: 1.000000000000000"
  // are as wrong as a missing value.
  for (const char* text : {"3", "3:", "3:x", "3 :1", "3: 1.000000000000000"}) EXPECT_TRUE(is_refused(text, 0U, 0.0));
  for (const char* text : {"bare", "\"open", "x \"after x\""}) EXPECT_TRUE(is_refused(text, std::string()));
  // As an unsigned, -294967296 is 4000000000. The count has a valid form, and the two numbers
  // behind it show that it cannot be true.
  EXPECT_TRUE(is_refused("-294967296 1 2", std::vector<double>()));
  EXPECT_TRUE(is_refused("-294967296 -294967296 1", std::vector<std::vector<unsigned>>()));
}

TEST(TextRecord, ARecordThatIsNotSoundIsRefusedForItselfAndAsAField) {
  EXPECT_TRUE(is_corrupted("10", [](FILE* fp) { Tsmall_count().read_from_file(fp); }));
  const auto read = [](FILE* fp) { Tcounts().read_from_file(fp); };
  // The text gives 9 for the single field, a list of one 9, and 9 for the hidden field. Then each
  // place in turn holds 10, the first count that is not sound.
  EXPECT_FALSE(is_corrupted("9 1 \n9 \n9", read));
  for (const char* text : {"10 1 \n9 \n9", "9 1 \n10 \n9", "9 1 \n9 \n10"})
    EXPECT_TRUE(is_corrupted(text, read)) << text;
}

TEST(TextRecord, RefusesToWriteATextThatItCouldNotReadBack) {
  // The message shows a line end as a backslash and a letter, so that it stays on one line.
  const struct {
    const char *text, *shown, *reason;
  } cases[] = {{"a\"b", "'a\"b'", "a double quotation mark."},
               {"a \nb", "'a \\nb'", "a line end."},
               {"\r\na\r", "'\\r\\na\\r'", "a line end."}};
  for (const auto& [text, shown, reason] : cases) {
    const char* refused = text;
    std::string error;
    // The error is caught within the writing function, so the file can still be looked at: the
    // text has to be checked before its opening quote is written, and the file stays empty.
    const std::string written = written_by([&](FILE* fp) { error = error_of([&] { file_write(fp, refused); }); });
    EXPECT_TRUE(contains(error, "The text " + std::string(shown) + " for file '"));
    EXPECT_TRUE(contains(error, "' cannot be stored unchanged in a file, since it holds " + std::string(reason)));
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
    EXPECT_EQ(written, "");
  }
}

// The writer ends the count's line, puts the elements on the next one, and ends that one too.
TEST(TextRecord, ACountIsMetByExactlyItsElements) {
  using Tlists = std::vector<std::vector<unsigned>>;
  EXPECT_FALSE(is_refused("2 \n4 7 \n", std::vector<unsigned>()));
  EXPECT_FALSE(is_refused("2 \n1 \n4 \n0 \n\n", Tlists()));
  EXPECT_FALSE(is_refused("2 \n1 \n4 \n0 \n", Tlists()));  // the end of the file for the last line end
  // The count has to be met in both directions: with "1 \n4 7 \n" a number is left where the line
  // should end, and with "3 \n4 7 \n9 \n" the third one is on another line. A count whose own line
  // is not ended is refused as well.
  for (const char* text : {"1 \n4 7 \n", "3 \n4 7 \n9 \n", "2 4 7 \n", "2 \n4 \n7 \n", "2 \n4 7.5 \n"})
    EXPECT_TRUE(is_refused(text, std::vector<unsigned>()));
  for (const char* text : {"1 \n1 \n4 \n0 \n\n", "3 \n1 \n4 \n0 \n\n", "2 \n1 \n4 \n0 \n1"})
    EXPECT_TRUE(is_refused(text, Tlists()));
}

TEST(TextRecord, NumbersKeepTheirPointUnderADecimalComma) {
  // The locale object has to exist before the conversions below, or they would run under the usual
  // decimal point and show nothing.
  const Tdecimal_comma locale;
  if (!Tdecimal_comma::in_force()) GTEST_SKIP() << "The build has no locale with a decimal comma.";

  EXPECT_EQ(text_of(0.5) + written_by([](FILE* fp) { file_write_general(fp, 0.5, " "); }), "0.500000000000000  0.5 ");
  std::vector<double> values;
  // Under this locale strtod would stop at the point of 0.001. The count 2 ends the list after
  // 0.25, and the comma behind it is taken as a separator, not as a decimal sign.
  read_text("2 0.001 +0.25,5", [&](FILE* fp) { file_read(fp, values, Tlayout::free); });
  EXPECT_EQ(values, (std::vector{0.001, 0.25}));
  EXPECT_TRUE(string_to_number("0.75", values[0]));
  EXPECT_EQ(number_to_string(values[0], 2), "0.75");
  // The decimal comma still has to be in force, so the conversions have not got their point by
  // switching the locale for good.
  EXPECT_TRUE(Tdecimal_comma::in_force());
}

}  // namespace nimbar::test
