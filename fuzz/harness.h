#pragma once

// What all targets share. A target runs in a scratch folder, and what the library prints is watched but not shown.
// Beside the options of libFuzzer, its program takes
//
//     --write-seeds FOLDER COUNT    writes the seeds and COUNT variants of them, the same ones every time, and ends
//     --show-output                 lets the library print

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbar::fuzz {

// Each target defines these two. The library must accept every seed.
std::vector<std::string> seeds();
// Whether the library has accepted the input and done all its work with it.
bool run(std::string_view input);

// Ends the program, so that libFuzzer keeps the input.
void require(bool holds, const char* promise);

// False if the work fails as the library may: with an error of its own, and a message.
bool succeeds(const std::function<void()>& work);

void write_file(const std::string& name, std::string_view content);
std::string read_file(const std::string& name);

// These take something off the front of the input. A choice is a digit below `count`, though any byte will do.
unsigned take_choice(std::string_view& input, unsigned count);
std::string take_until(std::string_view& input, char separator);

}  // namespace nimbar::fuzz
