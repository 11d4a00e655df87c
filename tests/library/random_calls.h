/*
 * Plays a seeded random sequence of library calls on a few slots, each of which holds a handle and
 * what is needed to draw fitting data for it. Settings and options come from patterns that the
 * dice expand, and samples come from generators of extreme values. Each call on a slot passes
 * through one check: it succeeds, or it fails and prints a reason. Results must be finite, and a
 * broken promise throws with the history of calls, which the seed can reproduce.
 */
#pragma once

// A host that calls the library at random, with awkward data and with settings that are valid more often than not.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "library/host.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {

// The same seed gives the same choices with every compiler, as long as no expression makes two of them.
class Tdice {
 public:
  explicit Tdice(unsigned seed) : generator(seed) {}

  // Taken by remainder, because the standard fixes the numbers of the generator but not those of
  // its distributions. `bound` must not be 0.
  unsigned below(std::size_t bound) { return generator() % bound; }
  bool one_in(unsigned n) { return below(n) == 0; }
  double fraction() { return generator() / 0x1p32; }

  template <class Tvalue>
  Tvalue one_of(std::initializer_list<Tvalue> values) {
    // Repeating a value raises its chance: 1 comes up twice as often as 0 from {0, 1, 1}.
    return values.begin()[below(values.size())];
  }

  // Replaces each "{a|b|c}" by one of its alternatives, which may hold further ones.
  std::string expand(std::string text) {
    // The first closing brace and the nearest opening one before it enclose an innermost group, so
    // nested groups are resolved from the inside. "{a|{b|c}}" first becomes, say, "{a|c}" and then
    // "a" or "c". Each closing brace needs an opening one before it.
    for (std::size_t close; (close = text.find('}')) != std::string::npos;) {
      const std::size_t open = text.rfind('{', close);
      // Starts with one empty alternative, and each bar adds another. "{||0.5}" therefore gives
      // nothing in two of three cases.
      std::vector<std::string> alternatives(1);
      for (const char c : text.substr(open + 1, close - open - 1))
        c == '|' ? void(alternatives.emplace_back()) : alternatives.back().push_back(c);
      text.replace(open, close - open + 1, alternatives[below(alternatives.size())]);
    }
    return text;
  }

 private:
  std::mt19937 generator;
};

// Labels are drawn from such a set, and for a regression often shrunk at random.
inline std::vector<double> awkward_classes(Tdice& dice) {
  // 2147483648, one more than the largest 32-bit int. -top still fits such an int, -top - 1 does
  // not.
  constexpr double top = 0x1p31;
  using Tset = std::vector<double>;
  if (!dice.one_in(3)) return dice.one_of<Tset>({{-1, 1}, {-1, 1}, {-1, 1, 1, 1, 1, 1}, {1}, {-1}, {0, 1}, {2, 5, 7}});
  // The square of 1e150 is still a finite double, that of 1e200 overflows.
  return dice.one_of<Tset>({{0},
                            {1, 2, 3, 4, 5},
                            {top - 1, top - 2},
                            {-top, top - 1},
                            {1 - top, top - 1, 0},
                            {top, -top - 1, 1},
                            {0.5},
                            {1e150, -1e150},
                            {1e200, 1},
                            {1e-150, 0}});
}

struct Tawkward_data {
  Tawkward_data(Tdice& dice, unsigned dimension, const std::vector<double>& classes, bool with_real_labels)
      : size(1 + dice.below(dice.one_in(4) ? 4 : 20)), dim(dimension) {
    // Coordinates come before labels, and this order is part of what a seed means.
    draw_coordinates(dice);
    // One data set in 20 stays without labels, which labels_or_null() reports as null.
    if (dice.one_in(20)) return;
    for (unsigned i = 0; i < size; i++) labels.push_back(classes[dice.below(classes.size())]);
    // Each label gets a factor of its own from [0, 1), so the classes spread into real values.
    for (double& label : labels) label *= with_real_labels ? dice.fraction() : 1.0;
  }

  const double* labels_or_null() const { return labels.empty() ? nullptr : labels.data(); }

  unsigned size;
  unsigned dim;
  std::vector<double> coordinates;
  std::vector<double> labels;

 private:
  void draw_coordinates(Tdice& dice) {
    // Half of the entries leave the scale at 1. With 0 all samples coincide, and 1e-310 is a
    // subnormal double.
    const double scale = dice.one_of({1.0, 1.0, 1.0, 1.0, 1.0, 0.0, 1e150, -1e150, 1e-150, 1e-310});
    // May exceed the size, and then nothing is repeated.
    const unsigned distinct_samples = dice.one_of({size, size, size, 1U, 2U, 3U});
    // `dim` must be at least 1. With dim - 1 a single coordinate varies, and for one dimension
    // that is the usual case of no constant.
    const unsigned constant_coordinates = dice.one_of({0U, 0U, 1U, dim - 1});
    const bool on_lattice = dice.one_in(4);
    for (unsigned i = 0; i < size * dim; i++) {
      const double fresh = i % dim < constant_coordinates ? 1.0 : on_lattice ? dice.below(2) : dice.fraction();
      // Samples past the distinct ones repeat them in turn. With 3 distinct samples of dimension
      // 2, value 6 copies value 0 and value 7 copies value 1, so the fourth sample equals the
      // first.
      coordinates.push_back(i < distinct_samples * dim ? scale * fresh : coordinates[i - distinct_samples * dim]);
    }
  }
};

// Throws a std::logic_error that lists the calls so far if one of them breaks its promise.
class Trandom_calls {
 public:
  // `on_failure` receives the output of each call that failed with a reason. It must hold a
  // function, as an empty std::function throws when called.
  Trandom_calls(unsigned seed, std::function<void(const std::string&)> on_failure)
      : dice(seed), after_failure(std::move(on_failure)) {}
  ~Trandom_calls() {
    // Hands over the handle of each slot, even a 0 or a negated one.
    output_of([&] { std::ranges::for_each(slots, nimbar_svm_clean, &Tslot::handle); });
  }

  void run(unsigned steps) {
    using T = Trandom_calls;
    for (unsigned step = 0; step < steps; step++) {
      Tslot& slot = slots[dice.below(slots.size())];
      // Learning takes 3 of the 14 entries, and selecting and testing 2 each, so that many calls
      // find a trained model.
      const auto action = dice.one_of({&T::start, &T::configure, &T::train, &T::select, &T::select, &T::test, &T::test,
                                       &T::write, &T::read, &T::inspect, &T::clean, &T::learn, &T::learn, &T::learn});
      // A slot without a live handle is mostly started first. In one case of 8 the action runs on
      // the dead handle, which the library has to refuse with a reason or bear.
      if (slot.handle <= 0 && !dice.one_in(8)) start(slot);
      (this->*action)(slot);
    }
  }

  // Counts the tests within learn() and write() too.
  unsigned successful_tests = 0;

 private:
  struct Tslot {
    // Positive while it is live, and 0 before the first start.
    int handle = 0;  // negated when it is cleaned
    unsigned dim = 1;
    // Kept so that test data can be drawn from the classes that the model was trained on.
    std::vector<double> classes = {-1, 1};
    bool has_real_labels = false;
  };

  // Expanded as a whole. Three of the five alternatives after the first group are empty, so that
  // scenario mostly has no parameter.
  static constexpr const char* regressions = "{{LS|QT|EX} {|||0|2.5}|{LS|QT|EX}|BS {1|3|4} {1|2|3} {1|2|9|25}}";
  static constexpr const char* classifications = "{MC {0|1|2|3}|MC|NPL {|-1 0.1|1 0}|ROC|BS {0|2} {1|2|3} {1|2|9|25}}";
  static constexpr const char* keys[][2] = {
      {"SCALE", "{0|1|1}"},
      {"STORE_SOLUTIONS_INTERNALLY", "{0|1}"},
      {"RETRAIN_METHOD", "{0|1}"},
      {"ADAPTIVITY_CONTROL", "{0|1|2}"},
      {"PARTITION_CHOICE", "{0|1|2|3|4|5|6}"},
      {"RANDOM_SEED", "{0|2|2147483647}"},
      {"DISPLAY", "{0|1|3|7}"},
      {"{FOLDS|KERNEL|SCENARIO|GAMMAS|WEIGHTS|NOTE}", "{|-1|0|1|2|3|x|\"}"},
  };
  // Each entry joins a line with a chance of one in 8, so a line gets 13 / 8, or about 1.6, of
  // them on average. Entries for the same option can meet on one line.
  static constexpr const char* train_options[] = {
      "-P {1|2} {1|2|3|7|30}",
      "-P 3 {0.001|0.4|1|100} {0|1|5}",
      "-P 4 {1|2|3|5|9} {0|1} {0|1|5|12|50}",
      "-P 5 {1|2|3|5|9} {0|0.5|1} {0|1|5|12|50} {1|2}",
      "-P 6 {1|2|3|5|9} {0|1} {0|1|5|12|50} {1.01|2|50} {0|1|2|20} {0|1|4}",
      "-f {1|2|3|4} {1|2|3|5|21} {||0.01|0.5|0.99}",
      "-f {1|2|3|4|5} {1|2|3} {0.1|0.5|1} {0|0.5|1}",
      "-k {0|1|{2|3} HIERARCHY}",
      "-k {0|1|2 HIERARCHY} {0|1|2 1|3} {0|1|2 1|2 0|3} {0|1|3} {0|1|3}",
      "-S {0|1|2|3|4|5} {|||0|1|100}",
      "{-i {0|1} {0|1|2|3|4|5|6}|-s {-1|0|1|3} {0.1|0.000001|0}|-L {0|2|3|4|5|6} {|-1|0|1|0 1 0}}",
      "{-w {0|0.3|1} {0|1}|-w {0|0.1} {0.9|1} 3 {0|1} {0|1}|-w [ 0.5 0.001 ]|-W {0|1|2|3 2 3}|-a 1 {1|2} {0|1}}",
      "{-g [ {0.000000001|1|1000000000} 2 ]|-g {1|3} 1 {1|9} {0|1}|-l [ {0.00001|1|1000000000} 0.1 ] {0|1}}",
  };
  static constexpr const char* select_options[] = {"-R {0|1}", "{-W {0|1|2|3|11}|-N {-1|1} {0|0.1|1}}"};
  static constexpr const char* test_options[] = {"-v {0|1} {0|1|2 -1|2 1}", "-L {0|1|2|3|4|5|6} {||0 0|1 0.5}",
                                                 "-T -1"};

  void require(bool promise_is_kept, const std::string& fault) const {
    if (!promise_is_kept) throw std::logic_error(fault + " after\n" + history);
  }

  // `call` tells whether it has returned anything but its failure value.
  bool succeeds(const Tslot& slot, const std::string& description, const std::function<bool()>& call) {
    // Noted before the call, so that the history also names a call that breaks its promise.
    history += std::to_string(slot.handle) + ": " + description + "\n";
    bool success = false;
    const std::string output = output_of([&] { success = call(); });
    // The library's mark of a failure, looked for even when the call returned a good value.
    const std::size_t last_line = output.find("\nShould not happen!!");
    if (success && last_line == std::string::npos) return true;
    // Some text must stand before the mark. "no data\nShould not happen!!" passes, as 0 < 7. With
    // the mark alone the first letter comes after the line break, and with blank output both
    // positions are npos, so both throw.
    require(output.find_first_not_of(" \n") < last_line, "A failure without a reason");
    after_failure(output);
    return false;
  }

  // Takes over the block and frees it, so the caller must not touch it afterwards. Null is an
  // ordinary failure, whereas a value that is not finite throws.
  bool is_block(double* block) const {
    if (block == nullptr) return false;
    for (const std::vector<double>& row : rows_of(block)) require_finite(row);
    return true;
  }

  void require_finite(std::span<const double> values) const {
    // By reference, since the column is computed from the address of the value.
    for (const double& value : values)
      require(std::isfinite(value), std::to_string(value) + " in column " + std::to_string(&value - values.data()));
  }

  std::string options(const Tslot& slot, int stage, std::span<const char* const> choices) {
    std::string line = text_of(nimbar_svm_get_config_line(slot.handle, stage));
    for (const char* choice : choices)
      if (dice.one_in(8)) line += " " + dice.expand(choice);
    // Added at any stage, so that a line can also carry options of another stage or an unfinished
    // one.
    if (dice.one_in(40)) line += dice.expand(" {-h|-x|-f|-T 9999|-g [|-R 2|-P 1 0|-v 1 9}");
    // Done after the expansion, and repeated because several options may name the file. The path
    // must not contain the word itself, or the loop would not end.
    for (std::size_t at; (at = line.find("HIERARCHY")) != std::string::npos;) line.replace(at, 9, hierarchy(slot.dim));
    return line;
  }

  std::string hierarchy(unsigned dim) const {
    const std::string d = std::to_string(dim), last = std::to_string(dim - 1);
    // The dimension is part of the name, so slots of different dimensions do not overwrite each
    // other's file.
    return folder.write("hierarchy" + d, "0 0\n2 1 0.5\n" + d + "\n2 1 1 1 2\n2 1 0 1 " + last + "\n");
  }

  static std::string described(const Tawkward_data& data) {
    return std::to_string(data.size) + " x " + std::to_string(data.dim) + " from " +
           testing::PrintToString(data.coordinates.back()) + ", labels " + testing::PrintToString(data.labels);
  }

  // The call yields no failure value here, so only the mark in its output counts as a failure.
  void set(const Tslot& slot, const std::string& key, const std::string& value) {
    succeeds(slot, key + " = " + value,
             [&] { return nimbar_svm_set_param(slot.handle, key.c_str(), value.c_str()), true; });
  }

  void start(Tslot& slot) {
    // The slot is about to take another handle, and the old one would be lost.
    if (slot.handle > 0) clean(slot);
    const bool is_regression = dice.one_in(2);
    slot.dim = dice.one_of({1, 2, 2, 3, 9, 40});
    // Drawn without regard to the scenario, so a classification can meet labels that do not suit
    // it.
    slot.classes = awkward_classes(dice);
    slot.has_real_labels = dice.one_in(is_regression ? 2 : 20);
    const Tawkward_data data(dice, slot.dim, slot.classes, slot.has_real_labels);
    // The history shows this line with the former handle of the slot. If the call fails, the
    // settings below still go to the handle that it returned.
    succeeds(slot, "init " + described(data), [&] {
      return (slot.handle = nimbar_svm_init(data.coordinates.data(), data.size, data.dim, data.labels_or_null())) > 0;
    });
    set(slot, "SCENARIO", dice.expand(is_regression ? regressions : classifications));
    set(slot, "THREADS", "1");
    if (!dice.one_in(4)) set(slot, "WEIGHT_NUMBER", "1");
    // Small numbers keep the grid and the running time small.
    for (const char* key : {"GAMMA_STEPS", "LAMBDA_STEPS", "FOLDS"}) set(slot, key, dice.expand("{1|2|2|3}"));
    if (dice.one_in(2)) configure(slot);
    if (!dice.one_in(4)) learn(slot);
  }

  void configure(Tslot& slot) {
    const auto& [key_pattern, value_pattern] = keys[dice.below(std::size(keys))];
    // Drawn in a statement of its own: as two arguments of one call, key and value could be
    // expanded in either order.
    const std::string key = dice.expand(key_pattern);
    set(slot, key, dice.expand(value_pattern));
  }

  // Training and selection have the same signature, so one function type serves both.
  void run_stage(const Tslot& slot, const std::string& name, decltype(nimbar_svm_train) call, const std::string& line) {
    Targuments words(line);
    succeeds(slot, name + line, [&] { return is_block(call(slot.handle, words.argc(), words.argv())); });
  }

  void train(Tslot& slot) { run_stage(slot, "train ", nimbar_svm_train, options(slot, 1, train_options)); }
  void select(Tslot& slot) { run_stage(slot, "select ", nimbar_svm_select, options(slot, 2, select_options)); }

  void test(Tslot& slot) {
    const std::vector<double> classes = dice.one_in(8) ? awkward_classes(dice) : slot.classes;
    // One data set in 15 has dimension 2 whatever the model expects, which is a mismatch unless
    // the slot has it too.
    const Tawkward_data data(dice, dice.one_in(15) ? 2 : slot.dim, classes, slot.has_real_labels);
    const std::string line = options(slot, 3, test_options);
    Targuments words(line);
    successful_tests += succeeds(slot, "test " + line + " on " + described(data), [&] {
      double* errors = nullptr;
      double* predictions = nimbar_svm_test(slot.handle, words.argc(), words.argv(), data.coordinates.data(), data.size,
                                            data.dim, data.labels_or_null(), &errors);
      // Both checks come before is_block(), which frees the blocks.
      require((predictions == nullptr) == (errors == nullptr), "Only one of two blocks");
      require(predictions == nullptr || predictions[0] == data.size, "Not one row per sample");
      return is_block(predictions) && is_block(errors);
    });
  }

  void learn(Tslot& slot) {
    // The later stages run even if an earlier one has failed, and must cope with what it left.
    train(slot);
    select(slot);
    test(slot);
  }

  bool restores(Tslot& slot, const std::string& name) {
    return succeeds(slot, "read " + name, [&] {
      const int handle = nimbar_svm_read_solution(slot.handle, folder.path(name).c_str(), nullptr, nullptr);
      // A failed read leaves the slot with the handle it had.
      if (handle > 0) slot.handle = handle;
      return handle > 0;
    });
  }

  void write(Tslot& slot) {
    const std::string name = dice.expand("{a.fsol|a.fsol|a.sol|a.sol|a.csv|none/a.sol}");
    const auto call = [&] {
      return nimbar_svm_write_solution(slot.handle, folder.path(name).c_str(), 0, nullptr), true;
    };
    // Without the mark of a failure the file counts as written, and must then be readable.
    if (!succeeds(slot, "write " + name, call)) return;
    Tslot copy = slot;
    // With 0 the read has no model to start from, so an a.fsol file has to give a new one. Other
    // files are read back into the model that wrote them.
    copy.handle = 0;
    Tslot& reader = name == "a.fsol" ? copy : slot;
    require(restores(reader, name), "A file that cannot be read back");
    test(reader);
    // The copy has a handle that no slot knows, so it is released here.
    if (copy.handle > 0) clean(copy);
  }

  // The folder is shared, so the file may come from another slot with another dimension, or not
  // exist yet. A refusal is fine if it gives a reason.
  void read(Tslot& slot) { restores(slot, dice.expand("{a.fsol|a.sol|absent.fsol}")); }

  void inspect(Tslot& slot) {
    // Mostly the first position, sometimes one past the end, and at times the extremes 0 and
    // UINT32_MAX.
    const auto position = [&] { return dice.one_of({1U, 1U, 1U, 1U, 1U, 1U, 2U, 3U, 0U, UINT32_MAX}); };
    const unsigned task = position(), cell = position(), fold = position();
    succeeds(slot, "get_cover", [&] { return nimbar_svm_get_cover(slot.handle, task), true; });
    succeeds(slot, "get_solution", [&] {
      const Tsvm_decision_function function = nimbar_svm_get_solution(slot.handle, task, cell, fold);
      // Even an answer for a position that does not exist must hold finite numbers.
      require_finite({function.coefficient.data(), function.size()});
      require_finite(std::vector{function.offset, function.gamma, function.error});
      return true;
    });
  }

  void clean(Tslot& slot) {
    // The absolute value lets a cleaned slot be cleaned again under its old number: 4 becomes -4,
    // and a second call passes 4 once more.
    succeeds(slot, "clean", [&] { return nimbar_svm_clean(std::abs(slot.handle)), true; });
    slot.handle = -std::abs(slot.handle);
  }

  Tdice dice;
  const std::function<void(const std::string&)> after_failure;
  const Tscratch_folder folder;
  // An int does not convert to a Tslot, so the braces give three default slots and not a single
  // one.
  std::vector<Tslot> slots{3};
  std::string history;
};

}  // namespace nimbar::test
