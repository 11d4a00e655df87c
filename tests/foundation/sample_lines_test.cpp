/*
 * Checks how samples are read from and written to lines of the formats CSV, WSV, UCI, NLA and LSV.
 * samples_in reads a whole file into a short text that the tests compare, and line_of gives the
 * line that a sample is written as. Reading with six digits accepts many spellings, while
 * Tdigits::exact takes only the writer's own form apart from changed blanks and line ends. Damaged
 * input has to end in an error and not in fewer samples.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "foundation/data/debug_print.h"
#include "foundation/data/sample.h"
#include "support/gzip.h"
#include "support/records.h"

namespace nimbar::test {

namespace {

// Probes and reads a whole file, and gives "label(coordinates)weight" for each sample, with "?" for no label.
std::string samples_in(FILE* fp, unsigned type) {
  Tsample sample;
  unsigned dim = 0;
  // The other formats need their dimension probed before the first read. An LSV line brings its
  // own: dim becomes its largest index, so the dimensions can differ from line to line, as 4, 0
  // and 2 in one case below.
  if (type != LSV) sample.get_dim_from_file(fp, type, dim);

  std::string text;
  // The loop ends normally at the end of the file; a malformed line leaves it through an error,
  // which the callers check.
  while (sample.read_from_file(fp, type, dim) == SAMPLE_READ) {
    EXPECT_EQ(sample.dim(), dim);
    EXPECT_EQ(sample.is_dense(), type != LSV);
    EXPECT_DOUBLE_EQ(sample.squared_norm(), sample * sample);
    text += sample.labeled ? formatted("%g(", sample.label) : "?(";
    for (unsigned i = 0; i < dim; i++) text += formatted(i == 0 ? "%g" : " %g", sample.coord(i));
    text += formatted(")%g ", sample.weight);
  }
  return text;
}

std::string line_of(const Tsample& sample, unsigned type, unsigned dim, Tdigits digits = Tdigits::six) {
  return written_by([&](FILE* fp) { sample.write_to_file(fp, type, dim, digits); });
}

}  // namespace

TEST(SampleLines, EveryFormatReadsAlikePlainAndCompressed) {
  // The cases show where label and weight stand: CSV, WSV and LSV begin with the label, UCI ends
  // with it, NLA has none, and WSV ends with the weight, which is 1 elsewhere. Separators may be
  // mixed, quoted headers and row names are skipped, and a line may end in \n, \r\n or \r. An
  // empty file is valid as LSV, but counts as corrupted as CSV, which needs a line to take the
  // dimension from.
  const struct {
    unsigned type;
    std::string text, samples;
  } cases[] = {
      {CSV, "1,2,3\n1 2 3  \n\n\n1 ;2: +3\n", "1(2 3)1 1(2 3)1 1(2 3)1 "},
      {CSV, "1,2\r\n3,4\r5,6\r  \n7,8\r", "1(2)1 3(4)1 5(6)1 7(8)1 "},
      {CSV, "\"y\",\"x\"\n\"row 1\",1,2\n\"row 2\" 3,.5\n", "1(2)1 3(0.5)1 "},
      // A header parted as the writer parts values, and with the other separators.
      {CSV, "\"y\", \"x\"\n\"row 1\", 1, 2\n", "1(2)1 "},
      {UCI, "  \"x\" ; \"y\"\n2 ;1\n", "1(2)1 "},
      {CSV, "1\n2\n", "1()1 2()1 "},
      {NLA, "\"a\",\"b\"\r\n1,2\r\n-3,4\r\n", "?(1 2)1 ?(-3 4)1 "},
      {WSV, "1,2,3,0.5\n-1 4 5 2\n", "1(2 3)0.5 -1(4 5)2 "},
      {UCI, "2,3,1\n4 5 -1\n", "1(2 3)1 -1(4 5)1 "},
      {LSV, "-1 1:0.5 4:2\n1\n2,2: 3 \n", "-1(0.5 0 0 2)1 1()1 2(0 3)1 "},
      {LSV, "1 2:3\n-1 \n", "1(0 3)1 -1()1 "},
      {LSV, "", ""},
  };
  const Tscratch_folder folder;
  for (const auto& [type, text, samples] : cases) {
    for (const std::string& name : {folder.write("data", text), folder.write("data.gz", compressed(text))}) {
      Tfile file(name, "r");
      EXPECT_EQ(samples_in(file.get(), type), samples) << name << ": " << text;
      file.close();
    }
  }
}

TEST(SampleLines, MalformedLinesAreCorruption) {
  // A last line without its line end is refused even if its values are complete, since it may have
  // been cut: "1,2\n1,2" fails. Blank lines pass between two samples but not at the end of a CSV
  // file. A WSV weight of 0 or nan is refused too.
  const std::pair<unsigned, std::string> cases[] = {
      {CSV, "1,2,3\n1,2\n"}, {CSV, "1,2\n1,2,3\n"}, {CSV, "1,2\n1,2"},      {CSV, "1,2\n\n"},  {CSV, "1\t2\n"},
      {CSV, "1,x\n"},        {CSV, "1 .5\n"},       {CSV, "1,2\n\"open\n"}, {CSV, ""},         {CSV, "1,2\n7"},
      {CSV, "1\n7"},         {NLA, "1\n\n2\n"},     {UCI, "1,2\n3\n"},      {UCI, "1\n"},      {WSV, "1,2,0\n"},
      {WSV, "1,2,nan\n"},    {WSV, "1,2,1\n1,2\n"}, {WSV, "1,2,1\n7 "},     {LSV, "1 2\n"},    {LSV, "1 2:\n"},
      {LSV, "1 2:3"},        {LSV, "1 2:3\n7"},     {LSV, "1\n7 "},         {LSV, "1 -2:3\n"}, {LSV, "1 2: \n-1 5:3\n"},
  };
  for (const auto& one : cases)
    EXPECT_TRUE(is_corrupted(one.second, [&](FILE* fp) { samples_in(fp, one.first); })) << one.second;
}

TEST(SampleLines, SparseIndicesMustIncreaseFromOne) {
  // Falling, repeated and zero indices have a message of their own, apart from other malformed
  // lines.
  for (const char* text : {"1 3:1 2:1\n", "1 2:1 2:1\n", "1 0:1\n"})
    EXPECT_TRUE(contains(error_of([&] { read_text(text, [](FILE* fp) { samples_in(fp, LSV); }); }),
                         "' is corrupted since the dimension indices are not increasing."));
}

TEST(SampleLines, ADimensionThatTheLineDoesNotBackAllocatesNothing) {
  // Four billion doubles would take 32 GB. The line holds one coordinate, and the expected result
  // is a corrupted file, not a failed allocation.
  unsigned dim = 4000000000;
  EXPECT_TRUE(is_corrupted("1,2\n", [&](FILE* fp) { Tsample().read_from_file(fp, CSV, dim); }));
}

TEST(SampleLines, ACompressedFileCutAtALineEndDoesNotJustEnd) {
  const std::string whole = compressed("1,2\n");
  const Tscratch_folder folder;
  // A complete gzip member is followed by the first 5 bytes of a second one, less than a gzip
  // header. The first line reads well, and the cut then has to show as an error, not as the end of
  // the file.
  const Tfile file(folder.write("a.csv.gz", whole + whole.substr(0, 5)), "r");
  EXPECT_TRUE(contains(error_of([&] { samples_in(file.get(), CSV); }), "' is corrupted."));
}

TEST(SampleLines, ABlockedSampleIsNotOverwritten) {
  Tsample sample({1.0, 2.0}, 5.0);
  sample.block();
  unsigned dim = 1;
  EXPECT_TRUE(contains(error_of([&] { read_text("1,2\n", [&](FILE* fp) { sample.read_from_file(fp, CSV, dim); }); }),
                       "blocked sample"));
  // The old label shows that the refusal comes before any part of the sample is changed.
  EXPECT_EQ(sample.label, 5.0);
}

TEST(SampleLines, BothStoragesWriteEveryFormat) {
  Tsample dense({0.0, 1.23456789, -1e-20}, -1.0);
  dense.weight = 2.0;
  // Both storages have to write the same text. Coordinates up to the requested dimension 4 are
  // filled with 0, while a dimension of 1 does not cut the three that exist. LSV leaves zeros out
  // and does not fill up, so it writes the indices 2 and 3.
  for (const Tsample& sample : {dense, Tsample(dense, LSV)}) {
    EXPECT_EQ(line_of(sample, CSV, 4), "-1, 0, 1.23457, 0, 0\n");
    EXPECT_EQ(line_of(sample, WSV, 4), "-1, 0, 1.23457, 0, 0, 2\n");
    EXPECT_EQ(line_of(sample, UCI, 4), "0, 1.23457, 0, 0, -1\n");
    EXPECT_EQ(line_of(sample, NLA, 1), "0, 1.23457, 0\n");
    EXPECT_EQ(line_of(sample, LSV, 4), "-1 2:1.234567890000000  3:0.000000000000000  \n");
    EXPECT_EQ(line_of(sample, CSV, 3, Tdigits::exact), "-1, 0, 1.23456789, -1e-20\n");
    EXPECT_EQ(line_of(sample, LSV, 3, Tdigits::exact), "-1 2:1.23456789  3:-1e-20  \n");
  }
}

// Where a model depends on its samples, the library writes them with all their digits, and reads back those lines: with
// the blanks around their values and their line ends as hosts change them, but in no other form.
TEST(SampleLines, ALineWithAllDigitsReadsBackAsWrittenAndAsNothingElse) {
  // The sum 0.1 + 0.2 differs from 0.3 in its last bits, so it comes back unchanged only if all
  // its digits are written.
  Tsample dense({0.0, 1.23456789, -1e-20, 0.1 + 0.2}, -1.0);
  dense.weight = 2.5;
  for (const unsigned type : {CSV, WSV, UCI, NLA, LSV}) {
    const Tsample written = type == LSV ? Tsample(dense, LSV) : dense;
    const std::string line = line_of(written, type, 4, Tdigits::exact);
    // The spread copy puts a blank before and a tab behind each comma and turns the line end into
    // " \r\n"; it has to read like the original line.
    std::string spread;
    for (const char c : line)
      spread += c == ',' ? std::string(" ,\t") : c == '\n' ? std::string(" \r\n") : std::string(1, c);
    for (const std::string& text : {line, spread}) {
      Tsample read;
      unsigned dim = 4;
      read_text(text, [&](FILE* fp) { EXPECT_EQ(read.read_from_file(fp, type, dim, Tdigits::exact), SAMPLE_READ); });
      for (unsigned i = 0; i < 4; i++) EXPECT_EQ(read.coord(i), dense.coord(i)) << text;
      // What a format does not store comes back as the default: label 0 and no labelling for NLA,
      // and weight 1 for all but WSV.
      EXPECT_EQ(std::tuple(read.label, read.weight, read.labeled),
                std::tuple(type == NLA ? 0.0 : -1.0, type == WSV ? 2.5 : 1.0, type != NLA))
          << text;
    }
  }

  // Several of these pass with six digits, such as blanks or semicolons as separators, a leading
  // plus or a quoted row name. Here they are refused, as are 0.50, which has a digit more than the
  // writer puts, and "0.51, -2", where a lost separator has joined two values.
  const std::pair<unsigned, const char*> refused[] = {
      {CSV, "0.5, 1, -2"},     {CSV, "0.5,\n1, -2\n"}, {CSV, "0.5\t1\t-2\n"},    {CSV, "0.5; 1; -2\n"},
      {CSV, "0.5 1 -2\n"},     {CSV, "0.5, 1\n"},      {CSV, "0.5, 1, -2, 3\n"}, {CSV, "\"a\", 0.5, 1, -2\n"},
      {CSV, "\n0.5, 1, -2\n"}, {CSV, "0.50, 1, -2\n"}, {CSV, "+0.5, 1, -2\n"},   {CSV, "0.5, 1, 0x1p1\n"},
      {CSV, "0.5,, 1, -2\n"},  {CSV, "0.51, -2\n"},    {LSV, "1 2:0  \n"},       {LSV, "1, 2:0.5  \n"},
      {LSV, "1 02:0.5  \n"},   {LSV, "1 2:0.5,\n"},
  };
  for (const auto& [type, text] : refused) {
    const auto file_type = type;  // which clang cannot capture as a binding
    unsigned dim = 2;
    EXPECT_TRUE(is_corrupted(text, [&](FILE* fp) { Tsample().read_from_file(fp, file_type, dim, Tdigits::exact); }))
        << text;
  }
}

TEST(DebugPrint, ShowsTheCoordinatesThatASparseSampleLeavesOut) {
  EXPECT_EQ(output_of([] { ddump(Tsample(Tsample({0.0, 2.5}, 1.0), LSV)); }), "1.0000:  0.0000  2.5000  ");
}

}  // namespace nimbar::test
