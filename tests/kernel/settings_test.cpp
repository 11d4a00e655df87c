/*
 * Pins down the text record of the solver settings and the rules that adjust settings before a
 * run. A record holds one line of solver values followed by two kernel records, validation before
 * training. Reading is tested with values that differ from the defaults, then with records that
 * must be rejected. The last two tests cover how a clipping request is resolved against the
 * largest label, and how a kernel control derives its types and node count from its weights.
 */
#include <gtest/gtest.h>

#include "kernel/settings/kernel_control.h"
#include "kernel/settings/solver_control.h"
#include "support/records.h"

namespace nimbar::test {
namespace {

TEST(SolverControl, WritesItsDefaults) {
  EXPECT_EQ(record_of(Tsvm_solver_control()),
            "0 -1 -1 0.001000000000000  2 -1.000000000000000  1 0 1.000000000000000  1.000000000000000  \n"
            "0 1 1 512 1024 -1 \n\"\" \n"
            "0 1 1 512 1024 -1 \n\"\" \n");
}

// The solver line holds the working set method, cold and warm start, stopping tolerance, solver
// type, clipping value, the flag for set weights, the loss type and its two weights. Each kernel
// record begins with the kernel type, the model of the kernel and that of the pre-kernel, and its
// number line ends with the neighbour count. Quotes around the file name let it contain a space.
TEST(SolverControl, ReadsEachValueIntoItsField) {
  const auto control = record_from<Tsvm_solver_control>(
      "2 1 3 0.500000000000000 4 2.500000000000000 0 3 0.250000000000000 0.750000000000000\n"
      "1 3 0 10 20 0\n\"a file\"\n"
      "0 2 1 30 40 7\n\"\"\n");
  const Tkernel_control& validation = control.validation_kernel_control;

  EXPECT_EQ(std::tuple(control.wss_method, control.cold_start, control.warm_start, control.solver_type),
            std::tuple(WSS_WITH_NNS, SOLVER_INIT_FULL, SOLVER_INIT_SCALE, SVM_EXPECTILE_2D));
  EXPECT_EQ(std::tuple(control.stop_eps, control.clipp_value, control.loss_weights_are_set),
            std::tuple(0.5, 2.5, false));
  EXPECT_EQ(std::tuple(control.loss_control.neg_weight, control.loss_control.pos_weight), std::tuple(0.25, 0.75));
  EXPECT_EQ(std::tuple(validation.kernel_type, validation.memory_model_kernel, validation.memory_model_pre_kernel),
            std::tuple(POISSON, EMPTY, LINE_BY_LINE));
  EXPECT_EQ(validation.kernel_cache_size, 10u);
  EXPECT_EQ(validation.hierarchical_kernel_info_read_filename, "a file");
  EXPECT_EQ(std::tuple(control.training_kernel_control.memory_model_kernel, control.training_kernel_control.NNs),
            std::tuple(CACHE, 7));
}

TEST(SolverControl, RefusesValuesThatNoRunCouldHaveWritten) {
  const auto read = [](FILE* fp) { Tsvm_solver_control().read_from_file(fp); };
  const std::string start = "0 -1 -1 0.001000000000000 2 -1.000000000000000 1 0 1.000000000000000 1.000000000000000\n";
  const std::string kernel = "0 1 1 512 1024 -1\n\"\"\n";

  EXPECT_FALSE(is_corrupted(start + kernel + kernel, read));
  // Only the training matrix can be cached, the validation one comes first.
  for (const char* cached : {"0 2 1 512 1024 -1\n\"\"\n", "0 1 2 512 1024 -1\n\"\"\n"}) {
    EXPECT_FALSE(is_corrupted(start + kernel + cached, read)) << cached;
    EXPECT_TRUE(is_corrupted(start + cached + kernel, read)) << cached;
  }
  // The stopping tolerance must not be negative.
  EXPECT_TRUE(is_corrupted(
      "0 -1 -1 -0.001000000000000 2 -1.000000000000000 1 0 1.000000000000000 1.000000000000000\n" + kernel + kernel,
      read));
  // The empty string leaves out the training record. The next four hold a value outside its range,
  // such as -2 neighbours where -1 is still allowed, and the last two hold valid values with a
  // line break removed or added, so the layout counts as well.
  for (const char* bad : {"", "4 1 1 512 1024 -1\n\"\"\n", "0 4 1 512 1024 -1\n\"\"\n", "0 1 4 512 1024 -1\n\"\"\n",
                          "0 1 1 512 1024 -2\n\"\"\n", "0 1 1 512 1024 -1 \"\"\n", "0 1 1 512 1024\n-1\n\"\"\n"})
    EXPECT_TRUE(is_corrupted(start + kernel + bad, read)) << bad;
}

TEST(SolverControl, ClipsNoLabel) {
  Tsolver_control control;
  // The largest label is 3.0. The first request resolves to that label, the second to 0, and an
  // explicit 4.0 is kept because it does not cut the label off.
  for (const auto& [asked, clipping] : {std::pair(clip_at_largest_label, 3.0), {no_clipping, 0.0}, {4.0, 4.0}}) {
    control.clipp_value = asked;
    control.set_clipping(3.0);
    EXPECT_EQ(control.clipping, clipping);
  }

  control.clipp_value = 2.0;
  EXPECT_EQ(error_of([&] { control.set_clipping(3.0); }), "Clipping 2.0000 is too small for maximal label 3.0000.");
}

TEST(KernelControl, CountsItsNodesOnceUntilItIsCleared) {
  Tkernel_control control{.kernel_type = POISSON, .NNs = 5, .hierarchical_weights = {1.0}};
  // Each call changes the control, so the expectations below build on one another and cannot be
  // reordered.
  const auto state_when_consistent = [&] {
    control.make_consistent();
    return std::tuple(control.kernel_type, control.hierarchical_kernel_type, control.number_of_nodes);
  };
  // Having node weights overrides the requested POISSON: the kernel type becomes GAUSS_RBF and the
  // hierarchical type is kept in its own field.
  EXPECT_EQ(state_when_consistent(), std::tuple(GAUSS_RBF, HIERARCHICAL_GAUSS, 1u));

  // The second weight goes unnoticed, because the nodes have already been counted.
  control.hierarchical_weights.push_back(1.0);
  EXPECT_EQ(state_when_consistent(), std::tuple(GAUSS_RBF, HIERARCHICAL_GAUSS, 1u));

  // Clearing resets the node count and the neighbours but keeps the weight list, so the next call
  // counts both weights and picks the other hierarchical type.
  control.clear();
  EXPECT_EQ(control.NNs, solver_default_NNs);
  EXPECT_FALSE(control.is_hierarchical_kernel());
  EXPECT_EQ(state_when_consistent(), std::tuple(GAUSS_RBF, EXPERIMENTAL_HIERARCHICAL_GAUSS, 2u));

  // Without weights the kernel type stays as requested and no nodes are counted.
  control = {.kernel_type = HIERARCHICAL_GAUSS};
  EXPECT_EQ(state_when_consistent(), std::tuple(HIERARCHICAL_GAUSS, GAUSS_RBF, 0u));
}

}  // namespace
}  // namespace nimbar::test
