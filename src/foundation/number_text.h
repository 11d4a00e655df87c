#pragma once

// Numbers in messages, result tables and command-line words, with a decimal point in every locale.

#include <cstdint>
#include <string>

namespace nimbar {

// Whole units, rounded down.
constexpr std::uint64_t convert_to_KB(std::uint64_t bytes) { return bytes >> 10; }
constexpr std::uint64_t convert_to_MB(std::uint64_t bytes) { return bytes >> 20; }
constexpr std::uint64_t convert_to_GB(std::uint64_t bytes) { return bytes >> 30; }

// A double gets that many decimals, in fixed or scientific notation; an integer is right-aligned to the width.
std::string number_to_string(double value, unsigned decimals, unsigned fixed = 1);
std::string number_to_string(int value, unsigned width, unsigned fixed = 1);
std::string number_to_string(unsigned value, unsigned width, unsigned fixed = 1);

// For columns in which a negative value stands for a missing one: that shows as dashes.
std::string pos_number_to_string(double value, unsigned decimals);
std::string pos_number_to_string(int value, unsigned width);

// Digits after an optional '-'; a real may have one '.' among them, but no exponent.
bool is_integer(const char* text);
bool is_real(const char* text);
// False, with a value of 0, unless the text is a real.
bool string_to_number(const char* text, double& value);

// Without the leading blanks and tabs.
std::string reduce(const std::string& text);

}  // namespace nimbar
