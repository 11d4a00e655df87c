/*
 * Checks the store of configuration keys, the registry that hands out stores by number, and the
 * option lines built from them. A value given to set may be turned from a name into a code, and
 * choice keys such as SCENARIO or GRID_CHOICE write further keys; config_line later reads the keys
 * for one stage. A store made from a map skips both steps and the defaults. Most option tests
 * therefore fill a store through with, in a given order, and compare the resulting line or a part
 * of it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>

#include "interfaces/configuration/config_registry.h"
#include "support/decimal_comma.h"
#include "support/records.h"

namespace nimbar::test {
namespace {

using Tentries = std::vector<std::pair<std::string, std::string>>;

// Sets the entries one by one in the order given. A list of pairs is used instead of a map because
// the order counts and a key may come twice, as when one GRID_CHOICE follows another.
Tconfig with(const Tentries& entries, Tconfig config = {}) {
  for (const auto& [key, value] : entries) config.set(key, value);
  return config;
}

// An empty map gives a store without a single key, whereas Tconfig() fills in the defaults.
Tconfig without_defaults() { return Tconfig(std::map<std::string, std::string>()); }

TEST(EnumerationNames, ExactNamesAndUniquePrefixesBecomeCodes) {
  // Values match without regard to case, but keys do not: ws_type leaves BOOT as it is. An exact
  // name wins over longer names that begin with it, so Random gives 3 although RANDOM_S leads to
  // 5. The shorter rand fits several names and is stored as given, as is text that fits none, such
  // as a name with a trailing blank.
  const struct {
    const char *key, *text, *stored;
  } cases[] = {
      {"SVM_TYPE", "SVM_HINGE_2D", "2"},
      {"SVM_TYPE", "svm_h", "2"},
      {"SVM_TYPE", "SVM", "SVM"},
      {"SVM_TYPE", "GAUSS_RBF", "GAUSS_RBF"},
      {"FOLDS_KIND", "Random", "3"},
      {"FOLDS_KIND", "rand", "rand"},
      {"FOLDS_KIND", "RANDOM_S", "5"},
      {"FOLDS_KIND", "RANDOM ", "RANDOM "},
      {"FOLDS_KIND", "F", "F"},
      {"FOLDS_KIND", "", ""},
      {"FOLDS_KIND", "-1", "-1"},
      {"LOSS_TYPE", "HINGE", "5"},
      {"LOSS_TYPE", "TEMPLATE_LOSS", "6"},
      {"KERNEL", "hier", "2"},
      {"KERNEL_MEMORY_MODEL", "CACHE", "2"},
      {"PARTITION_KIND", "PARTITION", "6"},
      {"RETRAIN_METHOD", "SELECT_ON_EN", "0"},
      {"VOTE_SCENARIO", "VOTE_N", "2"},
      {"WS_TYPE", "BOOT", "3"},
      {"ws_type", "BOOT", "BOOT"},
  };
  for (const auto& [key, text, stored] : cases) EXPECT_EQ(with({{key, text}}).get(key), stored) << key << " " << text;
}

TEST(Config, ANewStoreHoldsTheDefaults) {
  const std::map<std::string, std::string> defaults = {{"ADAPTIVE_SEARCH", "0"},
                                                       {"ADAPTIVITY_CONTROL", "0"},
                                                       {"CONFIG_DEBUG", ""},
                                                       {"DISPLAY", "0"},
                                                       {"FOLDS", "5"},
                                                       {"FOLDS_KIND", "3"},
                                                       {"GAMMA_STEPS", "10"},
                                                       {"GPUS", "0"},
                                                       {"GRID_CHOICE", "0"},
                                                       {"LAMBDA_STEPS", "10"},
                                                       {"MAX_GAMMA", "5.000000"},
                                                       {"MAX_LAMBDA", "0.010000"},
                                                       {"MIN_GAMMA", "0.200000"},
                                                       {"MIN_LAMBDA", "0.001000"},
                                                       {"PARTITION_CHOICE", "0"},
                                                       {"RANDOM_SEED", "1"},
                                                       {"RETRAIN_METHOD", "1"},
                                                       {"THREADS", "0"},
                                                       {"VORONOI", "0"},
                                                       {"VOTE_METHOD", "1"},
                                                       {"VOTE_SCENARIO", "1"}};
  // The whole map is compared, so a default that is added, dropped or written differently fails
  // here; real numbers carry six decimals, as in 5.000000.
  EXPECT_EQ(Tconfig().storable_entries(), defaults);
}

TEST(Config, OnlyReadsWithoutADefaultEnterAKey) {
  Tconfig config;
  EXPECT_EQ(config.get("A", "none"), "none");
  EXPECT_EQ(config.getI("A", 7), 7);
  EXPECT_EQ(config.getD("A", 0.5), 0.5);
  EXPECT_EQ(config.getPrefixed("A", "-a "), "");
  EXPECT_FALSE(config.has("A"));

  // The order matters from here on: this read has no default and enters A with an empty value. The
  // next read therefore returns 0 and not its default 7, and the prefix appears although nothing
  // follows it.
  EXPECT_EQ(config.getI("A"), 0);
  EXPECT_EQ(config.getI("A", 7), 0);
  EXPECT_EQ(config.getPrefixed("A", "-a "), "-a ");
}

TEST(Config, ReadsTheLeadingNumberAndNeverWraps) {
  // Reading skips leading blanks, accepts a sign and stops at the first character that does not
  // fit, so 12.9x gives 12 and x1 gives 0. 4294967296 is 2^32 and would wrap to 0 in 32 bits;
  // numbers out of range stop at the nearest limit instead.
  const std::pair<const char*, int> cases[] = {
      {" +12.9x", 12}, {"x1", 0}, {"4294967296", INT_MAX}, {"-99999999999999999999999", INT_MIN}};
  for (const auto& [text, number] : cases) EXPECT_EQ(with({{"A", text}}).getI("A"), number) << text;
  EXPECT_EQ(with({{"A", "2.5e1 x"}}).getD("A"), 25.0);
}

TEST(Config, TracesEveryKeyWithTheValueAsItWasGiven) {
  Tconfig config = with({{"CONFIG_DEBUG", "1"}});
  EXPECT_EQ(output_of([&] { config.set("SVM_TYPE", "SVM_LS"); }), "Config: Setting SVM_TYPE = SVM_LS\n");
  // The short key t also sets THREADS, and both keys are traced. The line above shows the name
  // SVM_LS, not the code that is stored for it.
  EXPECT_EQ(output_of([&] { config.set("t", -1); }), "Config: Setting t = -1\nConfig: Setting THREADS = -1\n");
}

TEST(Config, AStoredConfigurationComesBackWithoutDefaultsOrExpansions) {
  const std::map<std::string, std::string> stored = {
      {"D", "3"}, {"SVM_TYPE", "SVM_LS"}, {"two words", " two\tblanks "}};
  // SVM_TYPE keeps its name here, where set would have stored a code, and the tab and the outer
  // blanks of the last entry survive.
  EXPECT_EQ(Tconfig(stored).storable_entries(), stored);
}

// A host would change a line end, and the record ends a text at a quotation mark. The report is the error alone, on
// one line, with the line ends that it quotes shown as a backslash and a letter; a refused value is not traced.
TEST(Config, RefusesAKeyOrValueThatAFileCouldNotCarryUnchanged) {
  Tconfig config = with({{"NOTE", "kept"}, {"CONFIG_DEBUG", "1"}});
  const std::map<std::string, std::string> before = config.storable_entries();
  // The cases include reads, because a get without a default could enter the refused key into the
  // store.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { config.set("NOTE", "a \nb"); },
       "The value 'a \\nb' of the configuration key 'NOTE' cannot be stored unchanged in a file, since it holds a "
       "line end."},
      {[&] { config.set("NOTE", "a\r"); }, "The value 'a\\r' of the configuration key 'NOTE' cannot"},
      {[&] { config.set("NOTE", "5\" disk"); }, "since it holds a double quotation mark."},
      {[&] { config.set("SCENARIO", "NPL -1\n0.1"); }, "'NPL -1\\n0.1' of the configuration key 'SCENARIO'"},
      {[&] { config.set_scenario(1, "0.5\r"); }, "The parameter '0.5\\r' of the scenario cannot be stored unchanged"},
      {[&] { config.set("NO\nTE", 1); }, "The configuration key 'NO\\nTE' cannot be stored unchanged"},
      {[&] { config.get("NO\r\nTE"); }, "The configuration key 'NO\\r\\nTE' cannot be stored unchanged"},
      {[&] { config.getI("\"NOTE\""); }, "since it holds a double quotation mark."},
  };
  const std::string header = "\n\nIO ERROR:\n";
  for (const auto& [refused, message] : cases) {
    const std::string report = report_of(refused);
    EXPECT_TRUE(report.starts_with(header)) << report;
    EXPECT_TRUE(contains(report, message));
    // The search starts behind the header, whose own line ends are expected; even a line end at
    // the close of the report would fail.
    EXPECT_EQ(report.find_first_of("\r\n", header.size()), std::string::npos) << report;
  }
  // A refusal must come before the first write: neither NOTE nor any key that SCENARIO would have
  // expanded into may differ.
  EXPECT_EQ(config.storable_entries(), before);
}

TEST(Config, AQuotationMarkOrALineEndCannotBeStored) {
  const std::map<std::string, std::string> stored[] = {{{"Z", "5\" disk"}}, {{"Z\"", "1"}}, {{"Z", "a \nb"}}};
  for (const auto& entries : stored) {
    // Building the store from a map accepts such entries; only storable_entries refuses them,
    // whether the character sits in the key or in the value.
    const Tconfig config(entries);
    EXPECT_TRUE(contains(error_of([&] { config.storable_entries(); }), "The configuration entry 'Z"));
  }
}

TEST(Config, IgnoresTheLocaleOfTheHost) {
  // Under a decimal comma the C library would print 1234,500000 and stop reading 1234.500000 at
  // the point, so both directions are checked while the locale is in force.
  const Tdecimal_comma locale;
  if (!Tdecimal_comma::in_force()) GTEST_SKIP() << "The build has no locale with a decimal comma.";
  Tconfig config;
  config.set("A", 1234.5);
  EXPECT_EQ(config.get("A"), "1234.500000");
  EXPECT_EQ(config.getD("A"), 1234.5);
}

TEST(ConfigRegistry, EachHandleKeepsItsStoreUntilItIsDeleted) {
  // A number without a store gets a new one with the defaults, and negative numbers are valid. The
  // pointer holds until deleteConfig(-7) and must not be used after it.
  Tconfig* first = getConfig(-7);
  first->set("FOLDS", 9);
  EXPECT_EQ(getConfig(8)->getI("FOLDS"), 5);
  deleteConfig(8);
  // Deleting a number that has no store does nothing, and the store of -7 is untouched.
  deleteConfig(8);
  EXPECT_EQ(getConfig(-7), first);
  EXPECT_EQ(first->getI("FOLDS"), 9);
  deleteConfig(-7);
  EXPECT_EQ(getConfig(-7)->getI("FOLDS"), 5);
}

TEST(OptionLines, OfEveryScenario) {
  const std::string grid = " -g 10 0.200000 5.000000 -l 10 0.001000 0.010000 -a 0";
  const std::string levels = " -w [ 0.05 0.1 0.5 0.9 0.95 ]";
  // Each row holds the parts that a scenario changes around the fixed grid. The loss follows the
  // solver type: -S 1 goes with -L 2, -S 2 with -L 0, -S 3 with -L 4 and -S 4 with -L 3. Unknown
  // numbers such as 9 add nothing to the defaults. Scenario names depend on case, so npl gives the
  // lines of MC, not those of NPL. In BS SVM the ambiguous type passes through as text and no loss
  // is chosen.
  const struct {
    std::string scenario, before_grid, after_grid, select, test;
  } cases[] = {
      {"9", " -P 0 -f 3 5", "", "", " -v 1 1"},
      {"-1", " -P 0 -f 3 5", "", "", " -v 1 1"},
      {"MC", " -s 1.000000 -W 1 -S 2 -P 0 -f 4 5", " -L 0", "", " -L 0 -v 1 0"},
      {"npl", " -s 1.000000 -W 1 -S 2 -P 0 -f 4 5", " -L 0", "", " -L 0 -v 1 0"},
      {"MC OvA", " -s 1.000000 -W 2 -S 1 -P 0 -f 4 5", " -L 2", "", " -L 2 -v 1 1"},
      {"MC OvA_hinge", " -s 1.000000 -W 2 -S 2 -P 0 -f 4 5", " -L 0", "", " -L 0 -v 1 1"},
      {"0 3", " -s 1.000000 -W 1 -S 1 -P 0 -f 4 5", " -L 2", "", " -L 2 -v 1 1"},
      {"MC AvA_", " -s 1.000000 -P 0 -f 4 5", "", "", " -v 1 1"},
      {"LS", " -s -1.000000 -S 1 -P 0 -f 3 5", " -L 2", "", " -L 2 -v 1 1"},
      {"LS 2.5", " -s 2.5 -S 1 -P 0 -f 3 5", " -L 2", "", " -L 2 -v 1 1"},
      {"NPL", " -s 1 -S 2 -P 0 -f 4 5", " -w 0.001000 0.500000 10 1 1 -L 0", " -N 1 0.05", " -L 0 -v 1 2 1"},
      {"NPL -1 0.1", " -s 1 -S 2 -P 0 -f 4 5", " -w 0.001000 0.500000 10 1 0 -L 0", " -N -1 0.1", " -L 0 -v 1 2 -1"},
      {"3", " -s 1.000000 -S 2 -P 0 -f 4 5", " -w 0.100000 0.900000 9 0 -L 0", "", " -L 0 -o 1 -v 1 0"},
      {"QT", " -s -1.000000 -S 3 -P 0 -f 3 5", levels + " -L 4", "", " -L 4 -v 1 1"},
      {"EX 0", " -s 0 -S 4 -P 0 -f 3 5", levels + " -L 3", "", " -L 3 -v 1 1"},
      {"BS", " -s 1 -S 2 -W 3 5 500 -P 0 -f 4 5", " -L 0", "", " -L 0 -v 1 0"},
      {"BS 0", " -S 0 -W 3 5 500 -P 0 -f 4 5", " -L 0", "", " -L 0 -v 1 0"},
      {"BS SVM_LS 10 1000", " -S 1 -W 3 10 1000 -P 0 -f 3 5", " -L 2", "", " -L 2 -v 1 1"},
      {"BS 3", " -S 3 -W 3 5 500 -P 0 -f 3 5", " -L 4", "", " -L 4 -v 1 1"},
      {"BS 4", " -S 4 -W 3 5 500 -P 0 -f 3 5", " -L 3", "", " -L 3 -v 1 1"},
      {"BS SVM", " -S SVM -W 3 5 500 -P 0 -f 3 5", "", "", " -v 1 1"},
  };
  for (const auto& [scenario, before_grid, after_grid, select, test] : cases) {
    SCOPED_TRACE(scenario);
    const Tconfig config = with({{"SCENARIO", scenario}});
    EXPECT_EQ(config.config_line(STAGE_TRAIN), " -r 1" + before_grid + grid + after_grid + " -d 0 -T 0 -GPU 0");
    // Only the NPL rows add something to the select line: their class and level, which are 1 and
    // 0.05 unless the scenario names others.
    EXPECT_EQ(config.config_line(STAGE_SELECT), " -R 1" + select + " -d 0");
    EXPECT_EQ(config.config_line(STAGE_TEST), test + " -d 0 -T 0 -GPU 0");
  }
}

TEST(OptionLines, FollowTheChoicesAndKeepWhatEarlierOnesLeft) {
  // A choice overwrites only the keys it needs. ADAPTIVITY_CONTROL 0 alone prints -a 0, but after
  // 2 it prints -a 0 3 3, and the weights of NPL stay in the line when MC follows. The order of
  // the options does not depend on the order of the sets: -P 1 50 comes before -P 2 3 although the
  // number was set first. An empty value still prints its option, which leaves two blanks after
  // -s.
  const std::pair<Tentries, std::string> cases[] = {
      {{{"GRID_CHOICE", "1"}}, " -g 15 0.100000 10.000000 -l 15 0.000100 0.010000 "},
      {{{"GRID_CHOICE", "-3"}}, " -g 20 0.050000 20.000000 -l 20 0.000010 0.010000 "},
      {{{"GRID_CHOICE", "-2"}}, " -g [ 10.0 5.0 2.0 1.0 0.5 0.25 0.1 0.05 ] -l [ 0.01 0.1 1 10 100 1000 10000 ] 1 "},
      {{{"GRID_CHOICE", "-1"}, {"GRID_CHOICE", "-2"}, {"GRID_CHOICE", "0"}}, " 0.000001 0.0000001 ] 0 "},
      {{{"ADAPTIVITY_CONTROL", "1"}}, " -a 1 4 4 "},
      {{{"ADAPTIVITY_CONTROL", "2"}, {"ADAPTIVITY_CONTROL", "0"}}, " -a 0 3 3 "},
      {{{"PARTITION_CHOICE", "6"}}, " -P 6 2000 1 50000 2.0 20 4 "},
      {{{"PARTITION_CHOICE", "4"}, {"PARTITION_CHOICE", "04"}}, " -P 0 "},
      {{{"PARTITION_CHOICE", "4"}, {"SCENARIO", "NPL"}}, " -P 0 "},
      {{{"RANDOM_CHUNK_NUMBER", "3"}, {"RANDOM_CHUNK_SIZE", "50"}}, " -P 1 50 -P 2 3 -P 0 "},
      {{{"SCENARIO", "NPL"}, {"SCENARIO", "MC"}}, " -w 0.001000 0.500000 10 1 1 "},
      {{{"INIT", "0 2"}, {"KERNEL", "POISSON"}, {"SOLVER_INIT", "1 4"}, {"d", "2"}}, " -k 1 -i 1 4 -d 2 "},
      {{{"CLIPPING", ""}}, " -s  -P "},
  };
  // The blank at the end of a part keeps a value from matching the beginning of a longer one, such
  // as -P 0 in -P 04.
  for (const auto& [entries, part] : cases) EXPECT_TRUE(contains(with(entries).config_line(STAGE_TRAIN), part));
}

TEST(OptionLines, AnOptionEndsAtItsFirstAbsentKey) {
  const std::string grid = " -g 10 0.2 5.0 -l 10 0.001 0.01";
  // An option prints its keys in a fixed order up to the first absent one: with GAMMA_STEPS 4 but
  // no MIN_GAMMA the line has -g 4, and MAX_GAMMA is left out. Without GAMMA_STEPS the built-in
  // grid is printed, even if MIN_GAMMA is set. The weights fill gaps at the front instead:
  // MAX_WEIGHT 0.7 alone gives -w 0.01 0.7, and WEIGHT_STEPS 3 alone gives -w 0.01 5.0 3.
  const std::pair<Tentries, std::string> cases[] = {
      {{{"FOLDS", "3"}, {"MIN_GAMMA", "1"}, {"GEO_WEIGHTS", "1"}}, grid},
      {{{"GAMMA_STEPS", "4"}, {"MAX_GAMMA", "2"}}, " -g 4 -l 10 0.001 0.01"},
      {{{"MIN_WEIGHT", "0.2"}}, grid + " -w 0.2"},
      {{{"MAX_WEIGHT", "0.7"}, {"GEO_WEIGHTS", "1"}}, grid + " -w 0.01 0.7"},
      {{{"WEIGHT_STEPS", "3"}, {"NPL_SWAP", "1"}}, grid + " -w 0.01 5.0 3"},
  };
  for (const auto& [entries, line] : cases) EXPECT_EQ(with(entries, without_defaults()).config_line(STAGE_TRAIN), line);

  EXPECT_EQ(without_defaults().config_line(STAGE_TEST), "");
  // This stage gives a text even for a store without keys, with its own spelling of the numbers
  // and no leading blank.
  EXPECT_EQ(without_defaults().config_line(STAGE_GRID_DEFAULTS), "-g 10 .2 5 -l 10 .001 .01 -a 0 3 3");
  // An unknown stage yields an empty line, not an error.
  EXPECT_EQ(Tconfig().config_line(-1), "");
}

}  // namespace
}  // namespace nimbar::test
