#pragma once

#include <utility>

namespace nimbar {

// ((smallest, largest), most frequent) label of binary classification data.
using Tlabel_triple = std::pair<std::pair<double, double>, double>;

}  // namespace nimbar
