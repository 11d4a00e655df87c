// All inputs are texts of numbers whose places give them their meaning, and most changes of single bytes end in the
// first check of a reader. So every other mutation works on whole numbers, and keeps the rest in its place.

#include "mutator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

// Provided by libFuzzer: its ordinary mutation, which works in place and returns the new size.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace nimbar::fuzz {

namespace {

// Many of these lie at the edges of number types: 2147483647 is the largest signed 32-bit integer,
// 4294967296 is one more than the largest unsigned one, and 5e-324 rounds to the smallest positive
// double. Others overflow when multiplied, as 1e308 does when squared.
constexpr const char* awkward_numbers[] = {"-1",
                                           "-2",
                                           "100",
                                           "65536",
                                           "100000000",
                                           "2147483646",
                                           "2147483647",
                                           "2147483648",
                                           "4294967295",
                                           "-2147483648",
                                           "4294967296",
                                           "0.5",
                                           "-0.5",
                                           "0.999999999999999",
                                           "0.001",
                                           "1e-150",
                                           "5e-324",
                                           "1e150",
                                           "1e308",
                                           "-1e308",
                                           "0.00000000000000000001",
                                           "inf",
                                           "-inf",
                                           "nan",
                                           "1000000000000000000000000000000"};

// A length of 0 marks a place where text is inserted and nothing replaced.
struct Tplace {
  std::size_t start;
  std::size_t length;
};

// Short and long numbers are equally likely. Without any, the place is the start of the text.
Tplace random_number_in(std::string_view text, std::minstd_rand& random) {
  // Exponents are not recognised, so 1e-5 counts as two numbers, 1 and -5, and either can be
  // changed alone.
  constexpr std::string_view characters = "-.0123456789";
  Tplace chosen = {0, 0};
  std::size_t start = text.find_first_of(characters);
  for (unsigned seen = 1; start != text.npos; seen++) {
    const std::size_t end = std::min(text.find_first_not_of(characters, start), text.size());
    // The number seen k-th replaces the earlier choice with a chance of 1 in k, which makes all
    // equally likely in one pass. Of three, the second is kept with 1/2 * 2/3 = 1/3, like the
    // last.
    if (random() % seen == 0) chosen = {start, end - start};
    start = text.find_first_of(characters, end);
  }
  return chosen;
}

void change_a_number(std::string& text, std::minstd_rand& random) {
  const Tplace place = random_number_in(text, random);
  const Tplace other = random_number_in(text, random);
  const std::string small = std::to_string(random() % 8);
  const std::string replacements[] = {small, awkward_numbers[random() % std::size(awkward_numbers)],
                                      text.substr(other.start, other.length),
                                      text.substr(place.start, place.length) + " " + small, ""};
  // Indices into the replacements. Of ten draws, on average three give a small number, three an
  // awkward one, two a copy of another number in the text, one adds a number behind the old one
  // and one deletes it.
  constexpr unsigned choices[] = {0, 0, 0, 1, 1, 1, 2, 2, 3, 4};
  text.replace(place.start, place.length, replacements[choices[random() % std::size(choices)]]);
}

// The place may be the very end, where the byte is appended. Elsewhere it is inserted or
// overwrites one byte, with equal chances.
void change_a_byte(std::string& text, std::minstd_rand& random) {
  const std::size_t place = random() % (text.size() + 1);
  const std::size_t removed = random() % 2;
  text.replace(place, removed, 1, static_cast<char>(random()));
}

// Adding 1 allows the full length as a result and avoids a division by zero for an empty text.
void cut_off_the_end(std::string& text, std::minstd_rand& random) { text.resize(random() % (text.size() + 1)); }

}  // namespace

std::string variant_of(std::string text, std::minstd_rand& random) {
  constexpr std::array changes = {change_a_number, change_a_number, change_a_number,
                                  change_a_number, change_a_byte,   cut_off_the_end};
  // At least one change is made, and each is followed by another with a chance of one half, so two
  // are made on average. Four of the six entries change a number.
  do changes[random() % changes.size()](text, random);
  while (random() % 2 == 0);
  return text;
}

}  // namespace nimbar::fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed) {
  std::minstd_rand random(seed);
  // The generator starts from the given seed, so the same arguments lead to the same choice here.
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);

  std::string text(data, data + size);
  nimbar::fuzz::change_a_number(text, random);
  // The text may have outgrown the buffer. copy() writes at most max_size bytes and returns how
  // many, which is the new size that libFuzzer expects.
  return text.copy(reinterpret_cast<char*>(data), max_size);
}
