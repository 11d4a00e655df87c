#pragma once

#include <random>
#include <string>

namespace nimbar::fuzz {

// The text with a few changes, which depend on nothing but the text and the generator.
std::string variant_of(std::string text, std::minstd_rand& random);

}  // namespace nimbar::fuzz
