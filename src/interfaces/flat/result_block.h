#pragma once

// Tables on their way to a host. nimbar_svm.h describes the layout of a block and the columns of a row.

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "kernel/records/svm_train_val_info.h"

namespace nimbar {

using Tresult_block = std::unique_ptr<double[]>;

// From the values of all rows, one row after the other.
Tresult_block block_of(std::span<const double> values, std::size_t rows);

inline constexpr std::size_t record_columns = 14;
std::array<double, record_columns> row_of(double task, double cell, double fold, const Tsvm_train_val_info& info);

}  // namespace nimbar
