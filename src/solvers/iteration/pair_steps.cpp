#include "solvers/iteration/pair_steps.h"

#include "foundation/simd/lanes.h"
#include "solvers/iteration/arg_max.h"

namespace nimbar {

namespace {

// One register of candidates. Lanes beyond the last candidate repeat it.
class Tpairs {
 public:
  Tpairs(const Tcandidates& all_candidates, unsigned first_position)
      : candidates(all_candidates), start(first_position) {}

  Tlanes entry() const {
    return lanes_of([&](unsigned lane) { return pair(lane).entry; });
  }
  Tlanes of_first(const double* values) const {
    return lanes_of([&](unsigned lane) { return values[pair(lane).first]; });
  }
  Tlanes of_second(const double* values) const {
    return lanes_of([&](unsigned lane) { return values[pair(lane).second]; });
  }

 private:
  const Tcandidate& pair(unsigned lane) const {
    return candidates.pairs[start + lane < candidates.count ? start + lane : candidates.count - 1];
  }

  const Tcandidates& candidates;
  unsigned start;
};

struct Tcoordinate {
  Tlanes coefficient;
  Tlanes gradient;
};

struct Tstep {
  Tlanes first;
  Tlanes second;
  Tlanes gain;
};

// step_of(pairs, x, y, t) is the exact step of the coordinates x and y with the kernel entry t.
template <class Tstep_of>
inline Tpair_step best_step(const Tcandidates& candidates, Tstep_of step_of) {
  double first_values[Tcandidates::capacity];
  double second_values[Tcandidates::capacity];
  Targ_max arg_max(0);
  for (unsigned start = 0; start < candidates.count; start += lanes) {
    const Tpairs pairs(candidates, start);
    const Tcoordinate x{pairs.of_first(candidates.coefficients), pairs.of_first(candidates.gradient)};
    const Tcoordinate y{pairs.of_second(candidates.coefficients), pairs.of_second(candidates.gradient)};
    const Tstep step = step_of(pairs, x, y, pairs.entry());
    store(first_values + start, step.first);
    store(second_values + start, step.second);
    arg_max.offer(step.gain);
  }
  const auto [gain, best] = arg_max.result();
  return {candidates.pairs[best].first, candidates.pairs[best].second, first_values[best], second_values[best], gain};
}

// The leader goes to `value`, and the follower to where it is then best within its bounds.
inline Tstep lead(Tcoordinate leader, Tlanes value, Tcoordinate follower, Tlanes t, Tlanes lower, Tlanes upper) {
  const Tlanes change = value - leader.coefficient;
  const Tlanes gradient = follower.gradient - t * change;
  const Tlanes answer = clamp(follower.coefficient + gradient, lower, upper);
  const Tlanes answer_change = answer - follower.coefficient;
  return {value, answer, change * (leader.gradient - 0.5 * change) + answer_change * (gradient - 0.5 * answer_change)};
}

// Where a coordinate would go without the box if the kernel cannot tell the two samples apart, so that |t| = 1. With
// t = -1 (opposite labels folded in) both grow without end. With t = 1 and equal labels each takes the same `share`;
// otherwise the one with the larger label rises without end, and the other falls.
inline Tlanes aim_of_twin(Tlanes share, Tlanes t, Tlanes lead_in_label) {
  const Tlanes far = all(__builtin_inf());
  return t < 0.0 ? far : lead_in_label == 0.0 ? share : lead_in_label * far;
}

// The best point of the box has a coordinate in common with the unconstrained optimum, clamped to the box. So each
// coordinate leads once, and the better outcome is taken.
Tpair_step in_box(const Tcandidates& candidates, const Tbox& box) {
  return best_step(candidates, [&](const Tpairs& pairs, Tcoordinate x, Tcoordinate y, Tlanes t) {
    // As a change, so that the rounding errors of a nearly singular pair vanish with the gradient.
    const Tlanes determinant = 1.0 - t * t;
    const Tlanes inverse = 1.0 / (determinant == 0.0 ? all(1.0) : determinant);
    Tlanes aim_x = x.coefficient + (x.gradient - t * y.gradient) * inverse;
    Tlanes aim_y = y.coefficient + (y.gradient - t * x.gradient) * inverse;
    if (fold(determinant, [](Tlanes a, Tlanes b) { return min(a, b); })[0] <= 0.0) {
      const Tlanes share = 0.5 * (x.coefficient + x.gradient + y.coefficient);
      const Tlanes x_ahead = pairs.of_first(box.labels) - pairs.of_second(box.labels);
      aim_x = determinant == 0.0 ? aim_of_twin(share, t, x_ahead) : aim_x;
      aim_y = determinant == 0.0 ? aim_of_twin(share, t, -x_ahead) : aim_y;
    }

    const Tlanes lower = all(box.lower), upper_x = pairs.of_first(box.upper), upper_y = pairs.of_second(box.upper);
    const Tstep x_leads = lead(x, clamp(aim_x, lower, upper_x), y, t, lower, upper_y);
    const Tstep y_leads = lead(y, clamp(aim_y, lower, upper_y), x, t, lower, upper_x);
    const auto takes_x = x_leads.gain > y_leads.gain;
    return Tstep{takes_x ? x_leads.first : y_leads.second, takes_x ? x_leads.second : y_leads.first,
                 takes_x ? x_leads.gain : y_leads.gain};
  });
}

// Solves the two equations of a pair whose penalties have the curvatures cx and cy.
inline Tstep penalised_step(Tcoordinate x, Tlanes cx, Tcoordinate y, Tlanes cy, Tlanes t) {
  const Tlanes gx = x.gradient - cx * x.coefficient, gy = y.gradient - cy * y.coefficient;
  const Tlanes inverse = 1.0 / ((1.0 - t * t) + (cx + cy + cx * cy));
  const Tlanes dx = inverse * ((1.0 + cy) * gx - t * gy), dy = inverse * ((1.0 + cx) * gy - t * gx);
  return {x.coefficient + dx, y.coefficient + dy, 0.5 * (dx * gx + dy * gy)};
}

Tpair_step least_squares(const Tcandidates& candidates, double curvature) {
  return best_step(candidates, [=](const Tpairs&, Tcoordinate x, Tcoordinate y, Tlanes t) {
    return penalised_step(x, all(curvature), y, all(curvature), t);
  });
}

// Once the signs of the two new coefficients are known, this is a least-squares step.
Tpair_step expectile(const Tcandidates& candidates, double positive_curvature, double negative_curvature) {
  const auto curvature_at = [=](Tlanes alpha) {
    return alpha >= 0.0 ? all(positive_curvature) : all(negative_curvature);
  };
  // That step takes an old coefficient to be penalised with the new curvature, which it is not if its sign changes.
  const auto gain_of_crossing = [=](Tlanes alpha, Tlanes new_curvature) {
    return 0.5 * (curvature_at(alpha) - new_curvature) * alpha * alpha;
  };

  return best_step(candidates, [=](const Tpairs&, Tcoordinate x, Tcoordinate y, Tlanes t) {
    // The residuals without the pair's own contribution. A new coefficient has the sign of its residual less t times
    // what the other coefficient would be if it were alone.
    const Tlanes rx = x.gradient + x.coefficient + t * y.coefficient;
    const Tlanes ry = y.gradient + y.coefficient + t * x.coefficient;
    const Tlanes cx = curvature_at((1.0 + curvature_at(ry)) * rx - t * ry);
    const Tlanes cy = curvature_at((1.0 + curvature_at(rx)) * ry - t * rx);

    Tstep step = penalised_step(x, cx, y, cy, t);
    step.gain += gain_of_crossing(x.coefficient, cx) + gain_of_crossing(y.coefficient, cy);
    return step;
  });
}

}  // namespace

template <>
const Tpair_steps& compiled_loops<Tpair_steps, compiled_form>() {
  static constexpr Tpair_steps loops{in_box, least_squares, expectile};
  return loops;
}

}  // namespace nimbar
