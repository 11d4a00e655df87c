/*
 * Checks how a Tsvm_train_val_info is ordered, masked, averaged, read, written and displayed, and
 * how a Tsvm_test_info accounts for its time. Many tests build their records from five ranking
 * keys, or from a log line whose columns hold their own numbers, so that a swapped or forgotten
 * field shows up as a wrong number. Whole records are compared as the text they are written as,
 * and displays as captured output.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kernel/records/svm_test_info.h"
#include "kernel/records/svm_train_val_info.h"
#include "support/display_level.h"
#include "support/records.h"

namespace nimbar::test {
namespace {

using Tinfo = Tsvm_train_val_info;
using Tkeys = std::tuple<double, double, double, int, int>;

// The fields must stand in the same order as in keys_of, or the tests would compare one key with
// another. Fields outside the five keep the values of a default record.
Tinfo with_keys(const Tkeys& keys) {
  Tinfo info;
  std::tie(info.val_error, info.pos_val_error, info.neg_val_error, info.SVs, info.train_iterations) = keys;
  return info;
}

Tkeys keys_of(const Tinfo& info) {
  return {info.val_error, info.pos_val_error, info.neg_val_error, info.SVs, info.train_iterations};
}

// A log line of the grid point of a default record, in which every further column holds its own number, from 5 to 36,
// but for the two hit rates, which hold the hundredth of theirs. The reals have all their digits, or 15 decimals.
std::string numbered_line(int first_column = 1, bool with_15_decimals = false) {
  std::string line;
  for (int column = first_column; column <= 36; column++) {
    // Columns 23 to 33 are the integers, which are followed by one space where the reals have two.
    if (column > 22 && column < 34) {
      line += std::to_string(column) + ' ';
      continue;
    }
    const bool is_rate = column == 15 || column == 16;
    std::string real = column <= 4 ? "1" : (is_rate ? "0." : "") + std::to_string(column);
    // A rate such as 0.15 already has two decimals, so 13 zeros bring it to 15, while 5 becomes
    // 5.000000000000000.
    if (with_15_decimals) real += is_rate ? std::string(13, '0') : '.' + std::string(15, '0');
    line += real + "  ";
  }
  return line + "\n";
}

TEST(TrainValInfo, IsOrderedByTheFirstKeyThatDiffers) {
  // Later keys often favour the worse record, to show that they are not consulted: 0.1 beats 0.2
  // although its counts are 9 against 1. A -2 against a real value skips the key, so 0.9 against
  // -2 leaves 0.1 against 0.2 to decide. A -1 loses to 0.9 and even to -2, while two of them tie.
  const std::pair<Tkeys, Tkeys> better_and_worse[] = {
      {{0.1, 0.9, 0.9, 9, 9}, {0.2, 0.1, 0.1, 1, 1}}, {{0.1, 0.1, 0.9, 9, 9}, {0.1, 0.2, 0.1, 1, 1}},
      {{0.1, 0.1, 0.1, 9, 9}, {0.1, 0.1, 0.2, 1, 1}}, {{0.1, 0.1, 0.1, 1, 9}, {0.1, 0.1, 0.1, 2, 1}},
      {{0.1, 0.1, 0.1, 1, 1}, {0.1, 0.1, 0.1, 1, 2}}, {{0.9, 0.1, 0.1, 1, 1}, {-2, 0.2, 0.1, 1, 1}},
      {{0.9, 0.9, 0.9, 9, 9}, {-1, 0.1, 0.1, 1, 1}},  {{-2, 0.9, 0.9, 9, 9}, {-1, 0.1, 0.1, 1, 1}},
      {{-1, -1, 0.1, 9, 9}, {-1, -1, 0.2, 1, 1}},     {{0.1, 0.1, 0.1, 9, 9}, {0.1, 0.1, 0.1, -1, 1}},
      {{0.1, 0.1, 0.1, 9, 1}, {0.1, 0.1, 0.1, -2, 2}}};
  for (const auto& [better, worse] : better_and_worse) {
    SCOPED_TRACE(testing::PrintToString(worse));
    EXPECT_TRUE(with_keys(better) < with_keys(worse));
    EXPECT_FALSE(with_keys(worse) < with_keys(better));
    EXPECT_FALSE(with_keys(better) == with_keys(worse));
    // No record may be less than itself, since sorting relies on a strict order.
    EXPECT_FALSE(with_keys(worse) < with_keys(worse));
  }
  // Equality does not mean identical fields: a record made from ERROR_IGNORED equals one with five
  // ordinary keys.
  EXPECT_TRUE(Tinfo(ERROR_IGNORED) == with_keys({0.1, 0.2, 0.3, 4, 5}));
}

TEST(TrainValInfo, MasksReplaceKeysOrBoundThem) {
  const Tkeys keys = {0.1, 0.2, 0.3, 40, 50};
  const Tkeys ignored = {-2, -2, -2, -2, -2};
  // A -1 or -2 in the mask replaces the key, while a positive value is an upper bound that may be
  // reached: 40 SVs pass a bound of 40, but not one of 39. A single key beyond its bound, such as
  // 0.3 over 0.29, turns all five into -2, even where the mask has -1.
  const std::pair<Tkeys, Tkeys> masks_and_results[] = {{keys_of(Tinfo(0.0)), keys},
                                                       {keys_of(Tinfo(ERROR_IGNORED)), ignored},
                                                       {keys, keys},
                                                       {{1, -1, -2, 40, -2}, {0.1, -1, -2, 40, -2}},
                                                       {{-1, 1, 0.29, 99, 99}, ignored},
                                                       {{1, 1, 1, 39, -1}, ignored},
                                                       {{1, 1, 1, 40, 49}, ignored}};
  for (const auto& [mask, result] : masks_and_results) {
    Tinfo info = with_keys(keys);
    info.apply_mask(with_keys(mask));
    EXPECT_EQ(keys_of(info), result);
  }
}

TEST(TrainValInfo, AveragesEverythingButHyperParametersAndMissingErrors) {
  Tinfo first = with_keys({0.25, -2, -2, 3, 10});
  first.gamma = 3.0;
  first.val_time = 1.0;
  // The errors 0.25 and 0.75 average to 0.5. A -2 wins over 0.5, and a -1 over -2, and neither is
  // scaled. The counts 3 and 4 give 3.5, which is cut to 3. Gamma is neither added nor halved, so
  // the 3.0 of the left operand stays.
  const Tinfo mean = 0.5 * (first + with_keys({0.75, 0.5, -1, 4, 20}));
  EXPECT_EQ(keys_of(mean), Tkeys(0.5, -2, -1, 3, 15));
  EXPECT_EQ(std::tuple(mean.gamma, mean.val_time, mean.bSVs), std::tuple(3.0, 0.5, -1));

  const auto numbered = record_from<Tinfo>(numbered_line());
  // A field that only the sum or only the scaling forgot would come out halved or doubled here.
  EXPECT_EQ(record_of(0.5 * (numbered + numbered)), record_of(numbered));
}

TEST(TrainValInfo, CountersStopAtTheEndOfTheirRange) {
  Tinfo info;
  info.train_iterations = INT_MAX - 1;
  info.train_updates = UINT_MAX - 1;
  // Both the sum and the product would leave the range of the counters, and must end at its limit
  // instead of wrapping around.
  for (const Tinfo& large : {info + info, 1e30 * info})
    EXPECT_EQ(std::tuple(large.train_iterations, large.train_updates), std::tuple(INT_MAX, UINT_MAX));
  // Half of UINT_MAX - 1 is exactly UINT_MAX / 2, as the odd maximum loses its remainder in the
  // division.
  EXPECT_EQ((0.5 * info).train_updates, UINT_MAX / 2);
  // This count lies beyond INT_MAX, so it survives the text only if it is read as an unsigned
  // number.
  EXPECT_EQ(record_from<Tinfo>(record_of(info)).train_updates, info.train_updates);
}

TEST(TrainValInfo, ReadsOnlyALogLineThatNamesItsGridPoint) {
  Tinfo info = record_from<Tinfo>(numbered_line());
  EXPECT_EQ(record_of(info), "1  1  1  1  " + numbered_line(5));
  EXPECT_EQ(std::tuple(info.kernel_cache_hit_rate, info.pre_kernel_cache_hit_rate), std::tuple(0.15, 0.16));
  EXPECT_EQ(record_of(record_from<Tinfo>(numbered_line(1, true))), record_of(info));
  // The line has only seven numbers, and begins with 30 where the default record has a gamma of 1.
  EXPECT_TRUE(is_corrupted(numbered_line(30), [](FILE* fp) { Tinfo().read_from_file(fp); }));
  // The second point differs from 1 by the smallest step a double can take upwards, so the
  // comparison has no tolerance.
  for (const std::string other_point : {"2 1 1 1 ", "1 1 1 1.0000000000000002 ", "1 1 0.5 1 "})
    EXPECT_TRUE(is_corrupted(other_point + numbered_line(5), [](FILE* fp) { Tinfo().read_from_file(fp); }))
        << other_point;

  // A point that 15 decimals change is named with all its digits, or with those 15 decimals.
  const auto point_is_named_by = [](const std::string& gamma) {
    Tinfo third;
    third.gamma = 1.0 / 3.0;
    return !is_corrupted(gamma + "  1  1  1  " + numbered_line(5), [&](FILE* fp) { third.read_from_file(fp); });
  };
  for (const char* gamma : {"0.3333333333333333", "0.333333333333333"}) EXPECT_TRUE(point_is_named_by(gamma));
  // These are a last decimal that is off by one, a number with 14 decimals only, and 16 decimals
  // that give a different double.
  for (const char* gamma : {"0.333333333333334", "0.33333333333333", "0.3333333333333334"})
    EXPECT_FALSE(point_is_named_by(gamma)) << gamma;

  // Clearing resets the counters, two of them to -1, but the last three columns keep their 34, 35
  // and 36.
  info.clear();
  EXPECT_TRUE(contains(record_of(info), "  0  0 0 0 0 0 -1 0 0 -1 0 0 34  35  36  \n"));
  EXPECT_EQ(info.displaystring(DISPLAY_DETAILED), Tinfo().displaystring(DISPLAY_DETAILED));
}

// A selection from the log compares means of these values, so that one digit too few can change its choice.
TEST(TrainValInfo, WritesTheDigitsThatReadBackAsTheSameValues) {
  Tinfo info;
  // 0.1 + 0.2 is not the double nearest to 0.3 and needs 17 digits. The negative class comes
  // before the positive one in the written line, unlike in the keys above.
  std::tie(info.val_error, info.neg_val_error, info.pos_val_error) = std::tuple(0.1 + 0.2, 1.0 / 3.0, 1e-20);
  std::tie(info.gamma, info.train_time, info.opt) = std::tuple(1e-300, 2.5, 1.0 / 7.0);
  const std::string line = record_of(info);
  EXPECT_TRUE(line.starts_with("1e-300  1  1  1  ")) << line;
  EXPECT_TRUE(contains(line, "  0.30000000000000004  0.3333333333333333  1e-20  ")) << line;

  // Only a record of the very same gamma takes the line.
  Tinfo read;
  read.gamma = info.gamma;
  read_text(line, [&](FILE* fp) { read.read_from_file(fp); });
  // The values are compared exactly, without a tolerance, as a single lost digit is what the test
  // looks for.
  EXPECT_EQ(std::tuple(read.val_error, read.neg_val_error, read.pos_val_error, read.train_time, read.opt),
            std::tuple(info.val_error, info.neg_val_error, info.pos_val_error, info.train_time, info.opt));
}

TEST(TrainValInfo, ShowsAsMuchAsTheModeAndLevelAskFor) {
  const auto shown = [](const Tinfo& info, unsigned mode, unsigned level, unsigned weight_mode) {
    const Tdisplay_level display(level);
    // This global keeps its value after the call, so each use of the lambda has to set it anew.
    weight_display_mode = weight_mode;
    return output_of([&] { info.display(mode, 2); });
  };
  const auto numbered = record_from<Tinfo>(numbered_line());

  EXPECT_EQ(shown(numbered, DISPLAY_DETAILED, 1, DISPLAY_NO_WEIGHTS), "");
  // The short form adds up columns: kt is 11 + 12 + 13 + 14 plus 17 + 18 + 19, which makes 104,
  // and tvt is 20 + 21 + 22 = 63.
  EXPECT_EQ(shown(numbered, DISPLAY_DETAILED, 2, DISPLAY_NO_WEIGHTS),
            "\ng: 1.00e+00  l: 1.00e+00   te: 5.000  ve: 8.000   kt: 104.00  tvt: 63.000");
  // The two ratios come from neighbouring columns: 30 / 29 is 1.034 and 32 / 31 is 1.032.
  EXPECT_EQ(shown(numbered, DISPLAY_DETAILED, 3, DISPLAY_WEIGHTS_AND_CLASS_ERRORS),
            "\ng: 1.00e+00  nw: 1.00e+00  pw: 1.00e+00  l: 1.00e+00   nte: 6.000  pte: 7.000   nve: 9.000  pve: 10.000"
            "   tpt: 11.00  tbt: 12.00  ttt: 13.00  tnt: 14.00   vpt: 17.00  vbt: 18.00  vtt: 19.00"
            "   it: 20.000  tt: 21.000  vt: 22.000   ii:      23  ti:      24  tu:      25  vi:    26"
            "   SV:    27  bSV:    28   h2D: 1.034  h4D: 1.032  ti4D:      33"
            "  syt: 34.0000  ilt: 35.0000  opt: 36.0000");
  // Without any counts there is no ratio to show, so h2D has dashes instead of a division by zero.
  EXPECT_EQ(shown(Tinfo(), DISPLAY_TIMES, 2, DISPLAY_WEIGHTS),
            "\ntpt: 0.00  tbt: 0.00  tnt: 0.00   vpt: 0.00  vbt: 0.00   it: 0.000  tt: 0.000  vt: 0.000"
            "   ii:       0  ti:       0  tu:       0  vi:     0   h2D:   ---");
}

TEST(TestInfo, AccountsForTheTestTime) {
  const Tdisplay_level display(2);
  Tsvm_test_info info;
  info.test_time = 10.0;
  info.prediction_combination_time = 3.0;
  info.kernel_time = 4.5;
  info.kernel_evaluations = 12;

  const std::string text = output_of([&] { info.display(0, 2); });
  EXPECT_TRUE(text.starts_with("\n\nFull test time              0.0000\nTest time                   10.0000\n"));
  EXPECT_TRUE(contains(text, "\nPrediction combination time 3.0000\n"));
  // What the parts do not explain is 10 - 3 - 4.5 = 2.5.
  EXPECT_TRUE(contains(text, "\n\nUnaccounted time            2.5000\n\nPre_kernel candidates       0 K\n"));
  EXPECT_TRUE(text.ends_with("\nKernel evaluations          12 K\n"));
}

}  // namespace
}  // namespace nimbar::test
