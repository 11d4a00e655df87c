/*
 * Stores and searches the results of a hyper-parameter search in two cubes of equal shape, one of
 * records and one of solutions, indexed by gamma, weight and lambda. Filling, files, sums and
 * searches run through for_each_point, whose fixed order lets the reader match the writer and
 * settles ties. `resize` or `read_from_file` gives the grid its points, and the searches return
 * positions rather than records. Changes of shape have to reach both cubes, or a point valid for
 * one would be out of range in the other.
 */
#include "cross_validation/grid.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "foundation/console.h"
#include "foundation/io/file.h"

namespace nimbar {

namespace {

template <class Tvisit>
void for_each_point(unsigned gammas, unsigned weights, unsigned lambdas, Tvisit visit) {
  for (unsigned g = 0; g < gammas; g++)
    for (unsigned w = 0; w < weights; w++)
      for (unsigned l = 0; l < lambdas; l++) visit(Tgrid_point{g, w, l});
}

template <class Tvisit>
void for_each_point(const Tgrid& grid, Tvisit visit) {
  for_each_point(grid.gammas(), grid.weights(), grid.lambdas(), visit);
}

template <class Tentry>
void shape_cube(Tgrid::Tcube<Tentry>& cube, unsigned gammas, unsigned weights, unsigned lambdas) {
  // Entries that lie in both the old and the new shape survive, the rest are cut from the end of
  // each axis, and new ones are default-constructed.
  cube.resize(gammas);
  for (auto& plane : cube) {
    plane.resize(weights);
    for (auto& row : plane) row.resize(lambdas);
  }
}

// Makes the entry at `point`, which is the next one of the walk.
template <class Tentry>
Tentry& append(Tgrid::Tcube<Tentry>& cube, Tgrid_point point) {
  // The lambda index is not used, so points must arrive in walking order: after {0, 0, 2} the
  // point {1, 0, 0} adds a plane with one row and puts its first entry there. The reference holds
  // until the next append to the same cube.
  cube.resize(point.gamma + 1);
  cube.back().resize(point.weight + 1);
  return cube.back().back().emplace_back();
}

// Keeps the listed positions of the axis that lies `depth` levels inside.
template <unsigned depth, class Telement>
void reduce(std::vector<Telement>& elements, const std::vector<unsigned>& positions) {
  if constexpr (depth > 0) {
    for (Telement& element : elements) reduce<depth - 1>(element, positions);
  } else {
    std::vector<Telement> kept;
    // Copies, so a position may be listed twice; at() throws std::out_of_range for one beyond the
    // axis.
    for (const unsigned position : positions) kept.push_back(elements.at(position));
    elements = std::move(kept);
  }
}

void set_hyper_parameters(Tsvm_train_val_info& record, const Tgrid_control& control, Tgrid_point point) {
  record.gamma = control.compute_gamma(point.gamma);
  control.compute_weights(record.neg_weight, record.pos_weight, point.weight);
  record.lambda = control.compute_lambda(point.lambda);
}

// The first point with the least error_of(record), among those where that is a finite value.
template <class Terror_of>
std::optional<Tgrid_point> point_of_least(const Tgrid& grid, Terror_of error_of) {
  std::optional<Tgrid_point> best;
  double least = std::numeric_limits<double>::max();
  for_each_point(grid, [&](Tgrid_point point) {
    const double error = error_of(grid.record(point));
    // A missing error is negative, NaN fails both comparisons, and infinity is not below the
    // largest double. The strict comparison keeps the first of equal points.
    if (error >= 0.0 && error < least) {
      least = error;
      best = point;
    }
  });
  return best;
}

}  // namespace

Tgrid::~Tgrid() { flush_info(5, "\nDestroying an object of type Tgrid of size %d.", size()); }

void Tgrid::clear() {
  train_val_infos.clear();
  solutions.clear();
  holds_trained_solutions = false;
}

void Tgrid::shape(unsigned gamma_steps, unsigned weight_steps, unsigned lambda_steps) {
  shape_cube(train_val_infos, gamma_steps, weight_steps, lambda_steps);
  shape_cube(solutions, gamma_steps, weight_steps, lambda_steps);
}

void Tgrid::resize(const Tgrid_control& control) {
  shape(control.gammas(), control.weights(), control.lambdas());
  // Overwrites the hyper-parameters alone, so other results at points that survive the reshaping
  // stay unless clear() was called before.
  for_each_point(*this, [&](Tgrid_point point) { set_hyper_parameters(record(point), control, point); });
}

void Tgrid::write_to_file(FILE* log_fp, FILE* solution_fp) const {
  for_each_point(*this, [&](Tgrid_point point) {
    record(point).write_to_file(log_fp);
    solution(point).write_to_file(solution_fp);
  });
}

void Tgrid::read_from_file(FILE* log_fp, FILE* solution_fp, const Tgrid_control& control) {
  check_file_content(log_fp != nullptr && control.has_points(), log_fp);
  // Built apart, so this grid changes only once the whole walk is through.
  Tgrid read;
  for_each_point(control.gammas(), control.weights(), control.lambdas(), [&](Tgrid_point point) {
    Tsvm_train_val_info& record = append(read.train_val_infos, point);
    set_hyper_parameters(record, control, point);
    record.read_from_file(log_fp);
    append(read.solutions, point).read_from_file(solution_fp);
  });
  *this = std::move(read);
}

void Tgrid::reduce_gammas(const std::vector<unsigned>& positions) {
  reduce<0>(train_val_infos, positions);
  reduce<0>(solutions, positions);
}

void Tgrid::reduce_weights(const std::vector<unsigned>& positions) {
  reduce<1>(train_val_infos, positions);
  reduce<1>(solutions, positions);
}

void Tgrid::reduce_lambdas(const std::vector<unsigned>& positions) {
  reduce<2>(train_val_infos, positions);
  reduce<2>(solutions, positions);
}

Tgrid Tgrid::without_solutions() const {
  Tgrid records;
  records.train_val_infos = train_val_infos;
  // The records have this shape already, so only the solution cube grows here, with default
  // entries.
  records.shape(gammas(), weights(), lambdas());
  return records;
}

Tgrid Tgrid::operator+(const Tgrid& other) const {
  Tgrid sum = without_solutions();
  // Cuts the copy at the end of each axis: 10 gammas plus 8 gammas leave the first 8.
  sum.shape(std::min(gammas(), other.gammas()), std::min(weights(), other.weights()),
            std::min(lambdas(), other.lambdas()));
  for_each_point(sum, [&](Tgrid_point point) { sum.record(point) += other.record(point); });
  return sum;
}

Tgrid operator*(double factor, const Tgrid& grid) {
  Tgrid product = grid.without_solutions();
  for_each_point(product, [&](Tgrid_point point) { product.record(point) *= factor; });
  return product;
}

Tsvm_train_val_info Tgrid::summarize() const {
  Tsvm_train_val_info sum;
  for_each_point(*this, [&](Tgrid_point point) { sum += record(point); });
  return sum;
}

void Tgrid::apply_mask(const Tsvm_train_val_info& mask) {
  for_each_point(*this, [&](Tgrid_point point) { record(point).apply_mask(mask); });
}

// The comparison with `worst` skips ignored records, which could otherwise win against one that lacks an error.
Tgrid_point Tgrid::get_best_entry() const {
  const Tsvm_train_val_info worst(0.0);
  std::optional<Tgrid_point> best;
  for_each_point(*this, [&](Tgrid_point point) {
    if (record(point) < worst && (!best || record(point) < record(*best))) best = point;
  });
  return best.value_or(Tgrid_point{});
}

Tgrid_point Tgrid::get_entry_with_best_val_error() const {
  // On a grid without points the result {0, 0, 0} names no entry, which is why has_values() asks
  // for size() first.
  return point_of_least(*this, [](const Ttrain_val_info& info) { return info.val_error; }).value_or(Tgrid_point{});
}

// Where the records lack the error of a class, what they do have decides.
Tgrid_point Tgrid::get_entry_with_best_npl_error(int npl_class, double constraint) const {
  const auto false_alarms = [&](const Ttrain_val_info& info) { return false_alarm_rate(info, npl_class); };
  const std::optional<Tgrid_point> most_cautious = point_of_least(*this, false_alarms);
  if (!most_cautious) return get_entry_with_best_val_error();

  // With rates of 0.08 and 0.2 and a constraint of 0.05 the bound becomes 0.08. With 0.02 and 0.04
  // it stays at 0.05, and both points compete on their detection error.
  const double bound = std::max(false_alarms(record(*most_cautious)), constraint);
  // A missing rate is negative and would slip under the bound without the test against 0.
  const auto admissible_misses = [&](const Ttrain_val_info& info) {
    return false_alarms(info) >= 0.0 && false_alarms(info) <= bound ? detection_error(info, npl_class) : ERROR_IGNORED;
  };
  // If no admissible record has a detection error, the point with the least false-alarm rate is
  // returned.
  return point_of_least(*this, admissible_misses).value_or(*most_cautious);
}

}  // namespace nimbar
