#include "solvers/iteration/sweeps.h"

#include "foundation/simd/lanes.h"
#include "solvers/iteration/arg_max.h"

namespace nimbar {

namespace {

// The two rows come from far down in the memory, and are too short for the processor to learn to fetch ahead.
constexpr unsigned look_ahead = 192;

// The pass that all solvers share. rate(k, gradient, coefficient, slack) adds to the slack and returns the gain.
template <class Trate>
inline Tsweep_result run(const Tsweep sweep, Trate rate) {
  Targ_max arg_max(sweep.start);
  Tlanes slack{};
  for (std::size_t k = sweep.start; k < sweep.stop; k += lanes) {
    __builtin_prefetch(sweep.first_row + k + look_ahead);
    __builtin_prefetch(sweep.second_row + k + look_ahead);
    Tlanes gradient = mul_add(all(-sweep.first_change), load(sweep.first_row + k), load(sweep.gradient + k));
    gradient = mul_add(all(-sweep.second_change), load(sweep.second_row + k), gradient);
    store(sweep.gradient + k, gradient);
    arg_max.offer(rate(k, gradient, load(sweep.coefficients + k), slack));
  }
  const auto [gain, winner] = arg_max.result();
  return {sum_of_lanes(slack), gain, winner};
}

// For regression: loss(residual) is the slack of a sample, gain(gradient, coefficient) what it has to offer.
template <class Tloss, class Tgain>
inline Tsweep_result run_on_residuals(const Tsweep& sweep, const Tclipping clipping, Tloss loss, Tgain gain) {
  if (clipping.labels == nullptr) {
    return run(sweep, [=](std::size_t, Tlanes gradient, Tlanes coefficient, Tlanes& slack) {
      slack += loss(gradient);
      return gain(gradient, coefficient);
    });
  }
  return run(sweep, [=](std::size_t k, Tlanes gradient, Tlanes coefficient, Tlanes& slack) {
    const Tlanes label = load(clipping.labels + k);
    slack += loss(clamp(gradient, label - clipping.high, label - clipping.low));
    return gain(gradient, coefficient);
  });
}

inline Tlanes gain_in_box(Tlanes gradient, Tlanes coefficient, Tlanes lower, Tlanes upper) {
  const Tlanes step = clamp(coefficient + gradient, lower, upper) - coefficient;
  return step * mul_add(all(-0.5), step, gradient);
}

Tsweep_result hinge(const Tsweep& sweep, const double* box) {
  return run(sweep, [=](std::size_t k, Tlanes gradient, Tlanes coefficient, Tlanes& slack) {
    const Tlanes upper = load(box + k);
    slack += upper * clamp(gradient, Tlanes{}, all(2.0));
    return gain_in_box(gradient, coefficient, Tlanes{}, upper);
  });
}

Tsweep_result quantile(const Tsweep& sweep, double lower_bound, double upper_bound, const Tclipping& clipping) {
  const Tlanes lower = all(lower_bound), upper = all(upper_bound);
  const auto loss = [=](Tlanes residual) { return max(lower * residual, upper * residual); };
  const auto gain = [=](Tlanes gradient, Tlanes coefficient) {
    return gain_in_box(gradient, coefficient, lower, upper);
  };
  return run_on_residuals(sweep, clipping, loss, gain);
}

Tsweep_result least_squares(const Tsweep& sweep, Tsquare_loss square, const Tclipping& clipping) {
  const auto loss = [=](Tlanes residual) { return square.C * residual * residual; };
  const auto gain = [=](Tlanes gradient, Tlanes coefficient) {
    const Tlanes derivative = mul_add(all(-square.curvature), coefficient, gradient);
    return derivative * derivative;
  };
  return run_on_residuals(sweep, clipping, loss, gain);
}

// Alone, a coefficient a maximises  r b - q(b) b^2 / 2  over b, with r = gradient + a and q = 1 + the curvature on the
// side of b. The best b is r / q(r), and the gain is q(b) (b - a)^2 / 2 + (q(a) - q(b)) a^2 / 2.
Tsweep_result expectile(const Tsweep& sweep, Tsquare_loss positive, Tsquare_loss negative, const Tclipping& clipping) {
  const auto by_sign = [](Tlanes values, double if_positive, double if_negative) {
    return values >= 0.0 ? all(if_positive) : all(if_negative);
  };
  const double positive_q = 1.0 + positive.curvature, negative_q = 1.0 + negative.curvature;
  const double positive_inverse = 1.0 / positive_q, negative_inverse = 1.0 / negative_q;

  const auto loss = [=](Tlanes residual) { return by_sign(residual, positive.C, negative.C) * residual * residual; };
  const auto gain = [=](Tlanes gradient, Tlanes coefficient) {
    const Tlanes r = gradient + coefficient;
    const Tlanes step = mul_add(r, by_sign(r, positive_inverse, negative_inverse), -coefficient);
    const Tlanes new_half_q = by_sign(r, positive_q / 2, negative_q / 2);
    const Tlanes old_half_q = by_sign(coefficient, positive_q / 2, negative_q / 2);
    return mul_add(new_half_q * step, step, (old_half_q - new_half_q) * (coefficient * coefficient));
  };
  return run_on_residuals(sweep, clipping, loss, gain);
}

}  // namespace

template <>
const Tsweeps& compiled_loops<Tsweeps, compiled_form>() {
  static constexpr Tsweeps loops{hinge, quantile, least_squares, expectile};
  return loops;
}

}  // namespace nimbar
