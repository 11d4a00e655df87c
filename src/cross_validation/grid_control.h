#pragma once

#include <cstdio>
#include <type_traits>
#include <vector>

#include "cross_validation/fold_control.h"
#include "foundation/io/text_record.h"

namespace nimbar {

// The three axes of the hyper-parameter grid, each given by a number of steps and two end points, or by a list. The
// user's end points fit no particular data: `scale_endpoints` derives from them the ones for a cell, from which the
// values are computed. Index 0 is the largest gamma, the first pair of weights and the largest lambda. A list in force
// gives its axis as many points as it has values, whatever the steps of the axis say.
struct Tgrid_control {
  unsigned gamma_steps = 10;
  double max_gamma = 5.0;
  double min_gamma = 0.2;
  double min_gamma_unscaled = 0.2;
  double max_gamma_unscaled = 5.0;
  bool scale_gamma = true;
  double spatial_scale_factor = 1.0;  // the cell's squared radius per dimension; moves the gammas by whole steps
  std::vector<double> gamma_list{};

  // With one step, the end points are the negative and the positive weight. With more they, like the list, give
  // positive weights, and the two weights of a pair add up to 1.
  unsigned weight_steps = 1;
  bool swap_weights = false;
  bool geometric_weights = false;
  double max_weight = 1.0;
  double min_weight = 1.0;
  std::vector<double> weight_list{};

  unsigned lambda_steps = 10;
  double max_lambda = 0.1;
  double min_lambda = 0.001;
  double min_lambda_unscaled = 0.001;
  bool scale_lambda = true;
  bool interpret_as_C = false;  // the values of the axis are C, and lambda = 1 / (2 C n)
  std::vector<double> lambda_list{};
  unsigned train_size_per_fold = 0;  // that n

  // These raise an error rather than return a value that no solver can work with.
  double compute_gamma(unsigned k) const;
  void compute_weights(double& neg_weight, double& pos_weight, unsigned k) const;
  double compute_lambda(unsigned k) const;

  // The k-th of n geometrically spaced values from a to b; b if there is only one.
  static double compute_geometric_intermediate_value(double a, double b, unsigned n, double k);

  // Scales the lambdas to a cell of `lambda_size` samples, and the gammas to one of `gamma_size` samples.
  void scale_endpoints(const Tfold_control& fold_control, unsigned lambda_size, unsigned gamma_size, unsigned dim);

  // The number of points of each axis.
  unsigned gammas() const { return points_of(gamma_steps, gamma_list); }
  unsigned weights() const { return points_of(weight_steps, weight_list); }
  unsigned lambdas() const { return points_of(lambda_steps, lambda_list); }

  bool has_points() const { return gammas() > 0 && weights() > 0 && lambdas() > 0; }
  // As the options give them: gammas and lambdas positive and finite, weights from 0 to 1, and those of a list inside.
  bool has_sound_gammas() const;
  bool has_sound_lambdas() const;
  bool has_sound_weights() const;
  // One step without a list makes the end points the weights of the two classes, and with both at 0 no error counts.
  bool weighs_a_class() const { return weights() > 1 || !weight_list.empty() || min_weight > 0.0 || max_weight > 0.0; }

  // Only what the user has set: settings that were read must be scaled again. Each axis begins with the number of its
  // points, and so a list in force is counted twice. The reader takes that number for the steps of the axis.
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(points_in_record(self.lambda_steps, self.lambda_list), self.min_lambda_unscaled, self.max_lambda,
          self.lambda_list);
    visit(points_in_record(self.gamma_steps, self.gamma_list), self.min_gamma_unscaled, self.max_gamma_unscaled,
          self.gamma_list);
    visit(points_in_record(self.weight_steps, self.weight_list), self.swap_weights, self.geometric_weights,
          self.min_weight, self.max_weight, self.weight_list);
    visit(self.scale_lambda, self.interpret_as_C, self.scale_gamma, line_end);
  }
  // A selection from files makes the points again from these settings, and they must be the very points that the
  // training run logged.
  static constexpr Tnumber_form number_form = exact_form;
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
  // What a record can hold: points on every axis, steps that count a list in force, and sound values.
  bool is_sound() const;

 private:
  static unsigned points_of(unsigned steps, const std::vector<double>& list) {
    return list.empty() ? steps : static_cast<unsigned>(list.size());
  }
  // The number to write, or the steps to read into.
  template <class Tsteps>
  static decltype(auto) points_in_record(Tsteps& steps, const std::vector<double>& list) {
    if constexpr (std::is_const_v<Tsteps>)
      return points_of(steps, list);
    else
      return (steps);
  }

  double geometric_gamma(unsigned k) const;
  double spatial_shift() const;
  double positive_weight(unsigned k) const;
};

}  // namespace nimbar
