/*
 * Packs results into plain arrays of doubles that can cross to a host. A training record becomes a
 * row of fixed width, and rows laid end to end become a block that starts with its two dimensions.
 * The exported functions wrap these steps in guarded, so a failure gives an empty vector or null.
 */
#include "interfaces/flat/result_block.h"

#include <algorithm>

#include "interfaces/flat/guard.h"
#include "interfaces/nimbar_svm.h"

namespace nimbar {

Tresult_block block_of(std::span<const double> values, std::size_t rows) {
  // Six values in 2 rows give 3 columns; without rows the division is skipped.
  const std::size_t columns = rows == 0 ? 0 : values.size() / rows;
  Tresult_block block = std::make_unique_for_overwrite<double[]>(2 + values.size());
  block[0] = static_cast<double>(rows);
  block[1] = static_cast<double>(columns);
  std::ranges::copy(values, block.get() + 2);
  return block;
}

std::array<double, record_columns> row_of(double task, double cell, double fold, const Tsvm_train_val_info& info) {
  const auto row = [](auto... fields) { return std::array{static_cast<double>(fields)...}; };
  // The order here is the column order that hosts rely on. The second init_iterations fills column
  // 11 and keeps the later columns in place.
  return row(task, cell, fold, info.gamma, info.pos_weight, info.lambda, info.train_error, info.val_error,
             info.init_iterations, info.train_iterations, info.val_iterations, info.init_iterations, info.train_updates,
             info.SVs);
}

}  // namespace nimbar

using namespace nimbar;

// The types of the parameters are part of these exported names, so they cannot become references.
// NOLINTBEGIN(performance-unnecessary-value-param)
std::vector<double> convertValInfo(int task, int cell, int fold, Tsvm_train_val_info info) {
  return guarded(__func__, {}, [&] {
    const auto row = row_of(task, cell, fold, info);
    return std::vector<double>(row.begin(), row.end());
  });
}

double* convertMatrixToArray(std::vector<std::vector<double>> rows) {
  return guarded(__func__, nullptr, [&] {
    std::vector<double> values;
    for (const std::vector<double>& row : rows) {
      // The first row sets the width. An empty matrix never gets here and gives a block of two
      // zeros.
      if (row.size() != rows[0].size()) flush_exit(ERROR_DATA_MISMATCH, "The rows of a matrix differ in length.");
      values.insert(values.end(), row.begin(), row.end());
    }
    return block_of(values, rows.size()).release();
  });
}
// NOLINTEND(performance-unnecessary-value-param)
