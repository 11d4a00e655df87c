#pragma once

#include <cstdio>
#include <vector>

#include "cross_validation/grid_control.h"
#include "kernel/records/svm_solution.h"
#include "kernel/records/svm_train_val_info.h"

namespace nimbar {

// A position on each axis of a grid.
struct Tgrid_point {
  unsigned gamma = 0;
  unsigned weight = 0;
  unsigned lambda = 0;

  bool operator==(const Tgrid_point&) const = default;
};

// The two validation errors of a Neyman-Pearson problem: on the constrained class, which is +1 or else -1, and on the
// other one.
inline double false_alarm_rate(const Ttrain_val_info& info, int npl_class) {
  return npl_class == 1 ? info.pos_val_error : info.neg_val_error;
}
inline double detection_error(const Ttrain_val_info& info, int npl_class) {
  return npl_class == 1 ? info.neg_val_error : info.pos_val_error;
}

// The results of the search on one fold: a record and a solution per grid point. A point that the search has not
// visited keeps a record without values. Every walk over a grid runs gamma outermost and lambda innermost, and of
// equally good entries the first of that walk is the best.
class Tgrid {
 public:
  template <class Tentry>
  using Tcube = std::vector<std::vector<std::vector<Tentry>>>;  // [gamma][weight][lambda]

  Tgrid() = default;
  Tgrid(const Tgrid&) = default;
  Tgrid(Tgrid&&) = default;
  Tgrid& operator=(const Tgrid&) = default;
  Tgrid& operator=(Tgrid&&) = default;
  ~Tgrid();

  void clear();
  // Shapes the grid and writes the hyper-parameters into its records.
  void resize(const Tgrid_control& control);

  unsigned size() const { return gammas() * weights() * lambdas(); }
  unsigned gammas() const { return train_val_infos.size(); }
  unsigned weights() const { return gammas() == 0 ? 0 : train_val_infos[0].size(); }
  unsigned lambdas() const { return weights() == 0 ? 0 : train_val_infos[0][0].size(); }

  Tsvm_train_val_info& record(Tgrid_point p) { return train_val_infos[p.gamma][p.weight][p.lambda]; }
  const Tsvm_train_val_info& record(Tgrid_point p) const { return train_val_infos[p.gamma][p.weight][p.lambda]; }
  Tsvm_solution& solution(Tgrid_point p) { return solutions[p.gamma][p.weight][p.lambda]; }
  const Tsvm_solution& solution(Tgrid_point p) const { return solutions[p.gamma][p.weight][p.lambda]; }

  bool has_value(Tgrid_point p) const { return record(p).val_error >= 0.0; }
  bool has_values() const { return size() > 0 && has_value(get_entry_with_best_val_error()); }
  bool has_usable_solution(Tgrid_point p) const { return holds_trained_solutions && has_value(p); }

  // Either stream may be null.
  void write_to_file(FILE* log_fp, FILE* solution_fp) const;
  // Becomes the grid that `resize` would make, filled from the log and, unless its stream is null, the solution file.
  // It grows line by line, so step counts that the log does not back allocate nothing.
  void read_from_file(FILE* log_fp, FILE* solution_fp, const Tgrid_control& control);

  // Keep the listed positions of one axis, in the order of the list.
  void reduce_gammas(const std::vector<unsigned>& positions);
  void reduce_weights(const std::vector<unsigned>& positions);
  void reduce_lambdas(const std::vector<unsigned>& positions);

  // These work on the records alone: the grids that they return have empty solutions.
  Tgrid without_solutions() const;
  Tgrid operator+(const Tgrid& other) const;  // of the points that both have
  friend Tgrid operator*(double factor, const Tgrid& grid);
  Tsvm_train_val_info summarize() const;
  void apply_mask(const Tsvm_train_val_info& mask);

  // The searches return the first point if no record has a value.
  Tgrid_point get_best_entry() const;
  Tgrid_point get_entry_with_best_val_error() const;
  // The least detection error among the entries whose false-alarm rate meets the constraint. A constraint that no entry
  // meets is relaxed until one does.
  Tgrid_point get_entry_with_best_npl_error(int npl_class, double constraint) const;

  Tcube<Tsvm_solution> solutions;
  Tcube<Tsvm_train_val_info> train_val_infos;
  // Whether the solver has left its solutions here. Those read from a file do not count: they have lost the positions
  // of their support vectors.
  bool holds_trained_solutions = false;

 private:
  void shape(unsigned gamma_steps, unsigned weight_steps, unsigned lambda_steps);
};

}  // namespace nimbar
