/*
 * Tests the loss function through a table of hand-computed values, then its clipping, then the
 * settings it refuses. A Tloss_control describes type, weights and labels, and most refusals
 * happen when a Tloss_function is built from it. Clipping is separate: it takes effect only after
 * a call to set_clipp_value.
 */
#include "kernel/loss_function.h"

#include <gtest/gtest.h>

#include "support/output.h"

namespace nimbar::test {
namespace {

TEST(LossFunction, FollowsTheFormulaOfItsType) {
  const Tloss_control classes{.neg_weight = 0.25, .pos_weight = 0.75};
  const Tloss_control reversed_classes{.neg_weight = 0.25, .pos_weight = 0.75, .pos_label = 2.0, .neg_label = 5.0};
  const Tloss_control expectile{.type = WEIGHTED_LEAST_SQUARES_LOSS, .neg_weight = 0.25, .pos_weight = 0.75};
  const Tloss_control pinball{.type = PINBALL_LOSS, .neg_weight = 0.25, .pos_weight = 0.75};
  // A prediction at the midpoint of the two labels counts as the positive class: 0 for labels 1
  // and -1, and 3.5 for labels 2 and 5. Multi-class labels match at a distance of 0.4 but not at
  // 0.5. The positive weight applies when the label lies above the prediction, so the expectile
  // gives 0.75 * 4 = 3 and the pinball 0.75 * 2 = 1.5.
  const struct {
    Tloss_control control;
    double label, prediction, loss;
  } cases[] = {{classes, 1, 0, 0},
               {classes, -1, 0, 0.25},
               {classes, 1, -1e-300, 0.75},
               {classes, -1, -1e-300, 0},
               {classes, 0, 1, 0.25},
               {reversed_classes, 5, 3.6, 0},
               {reversed_classes, 5, 3.5, 0.25},
               {reversed_classes, 2, 3.6, 0.75},
               {{.type = MULTI_CLASS_LOSS}, 0.6, 1, 0},
               {{.type = MULTI_CLASS_LOSS}, 0.5, 1, 1},
               {{.type = LEAST_SQUARES_LOSS}, 3, 5, 4},
               {expectile, 3, 1, 3},
               {expectile, 1, 3, 1},
               {pinball, 3, 1, 1.5},
               {pinball, 1, 3, 0.5},
               {{.type = HINGE_LOSS}, -1, 0.5, 1.5},
               {{.type = HINGE_LOSS}, 1, 2, 0},
               {{.type = TEMPLATE_LOSS}, 1, -7, 0}};

  for (const auto& [control, label, prediction, loss] : cases)
    EXPECT_EQ(Tloss_function(control).evaluate(label, prediction), loss)
        << "type " << control.type << ", label " << label << ", prediction " << prediction;
}

TEST(LossFunction, ClipsOnlyWhenToldToAndNeverForTheHingeLoss) {
  Tloss_function squares({.type = LEAST_SQUARES_LOSS, .clipp_value = 1.0});
  // The clipping value in the control is not applied yet: (3 - 7)^2 = 16. Once set, the prediction
  // is cut to 1 and the label is not, giving (3 - 1)^2 = 4.
  EXPECT_EQ(squares.evaluate(3, 7), 16);
  squares.set_clipp_value(1.0);
  EXPECT_EQ(squares.evaluate(3, 7), 4);
  EXPECT_EQ(squares.evaluate(0, -7), 1);

  Tloss_function hinge({.type = HINGE_LOSS});
  hinge.set_clipp_value(1.0);
  // Clipping -2 to -1 would give 2 instead of 1 + 2 = 3.
  EXPECT_EQ(hinge.evaluate(1, -2), 3);
}

TEST(LossFunction, RefusesSettingsThatDoNotFit) {
  const auto error_of_loss = [](const Tloss_control& control) { return error_of([&] { Tloss_function{control}; }); };
  // Both the weights and the labels are unfit here, and the complaint about the weights comes
  // first.
  EXPECT_EQ(error_of_loss({.type = LEAST_SQUARES_LOSS, .pos_weight = 2.0, .neg_label = 1.0}),
            "Unweighted least squares loss does not allow weights.");
  EXPECT_EQ(error_of_loss({.type = PINBALL_LOSS, .neg_label = 1.0}),
            "Binary classification loss needs two destinct labels.");
  EXPECT_EQ(error_of([] { Tloss_function({.type = MULTI_CLASS_LOSS}).set_weights(0.5, 1.0); }),
            "Multi-class loss does not allow weights.");

  // Built outside error_of on purpose: an unknown type is accepted by the constructor and refused
  // only on evaluation.
  const Tloss_function unknown({.type = 7});
  EXPECT_EQ(error_of([&] { unknown.evaluate(1, 1); }), "Specified loss function does not exist.");
}

}  // namespace
}  // namespace nimbar::test
