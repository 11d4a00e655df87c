/*
 * Builds the help texts of the options that the parsers share and offers them as a table from help
 * code to function. display_block looks up a code and calls its function only when the help is
 * shown, which returns a new Thelp_block. Some defaults come from newly made settings records and
 * the thread counts from the machine, while ranges and meanings are mostly fixed text that must be
 * kept in step with the readers.
 */
#include "foundation/console.h"
#include "foundation/lasting.h"
#include "foundation/threads/thread_manager_base.h"
#include "interfaces/parsers/help_blocks.h"
#include "kernel/settings/loss_control.h"

namespace nimbar {

namespace {

// Mirrors read_help, which accepts 0 or 1 and falls back to 0 when no number follows.
Thelp_block help() {
  return {.synopsis = "-h [<level>]",
          .description = "Displays the help on all options and does nothing else.\n",
          .specifics =
              "<level> = 0   short help: the synopsis of each option\n"
              "<level> = 1   detailed help\n",
          .ranges = "<level>: 0 or 1\n",
          .defaults = "<level> = 0\n"};
}

// The range repeats the bounds that Tcommand_line_parser::parse passes for -d, so the two must
// change together.
Thelp_block display() {
  return {.synopsis = "-d <level>",
          .description =
              "Sets how much is displayed: the larger the level, the more. Errors are displayed\n"
              "at every level. The level holds for the whole process until it is set again.\n",
          .ranges = "<level>: integer from 0 to 7\n",
          .defaults = "<level> = 1\n"};
}

Thelp_block GPUs() {
  // A default-constructed record supplies the defaults, so a changed initial value shows up here
  // without an edit. The arguments of formatted must keep the order and types of the placeholders.
  const Tparallel_control fresh;
  return {.synopsis = "-GPU <use_gpus> [<GPU_offset>]",
          .description =
              "Says whether GPUs are used. Each CPU thread then gets a thread on a GPU, and\n"
              "these are spread evenly over the GPUs. <GPU_offset> is added to the number of\n"
              "a CPU thread before it is given its GPU, so that independent processes need not\n"
              "share one.\n",
          .ranges =
              "<use_gpus>:   0 or 1\n"
              "<GPU_offset>: integer of at least 0\n",
          .defaults = formatted("<use_gpus>   = %d\n"
                                "<GPU_offset> = %u\n",
                                fresh.GPUs, fresh.GPU_offset),
          .remark =
              "Unfortunately, this option is not activated for the binaries you are currently\n"
              "using. Install CUDA and recompile to activate this option.\n"};
}

// The loss numbers are fixed text, while read_loss takes its bounds from CLASSIFICATION_LOSS and
// TEMPLATE_LOSS; a further loss needs its line and a new range here. The losses said to take
// weights must likewise agree with takes_weights. Weights are given both or not at all, as in "-L
// 3 0.2 0.8".
Thelp_block loss() {
  // The weights are printed with one decimal, so a finer default would appear rounded.
  const Tloss_control fresh;
  return {.synopsis = "-L <loss> [<neg_weight> <pos_weight>]",
          .description =
              "Sets the loss with which the empirical errors are computed. Only the losses 0,\n"
              "3 and 4 take weights. If none are given, the errors are weighted as the\n"
              "decision functions were in training.\n",
          .specifics =
              "<loss> = 0   binary classification loss\n"
              "<loss> = 1   multi-class loss\n"
              "<loss> = 2   least squares loss\n"
              "<loss> = 3   weighted least squares loss\n"
              "<loss> = 4   pinball loss\n"
              "<loss> = 5   hinge loss\n"
              "<loss> = 6   template loss, which belongs to the template solver\n",
          .ranges =
              "<loss>:       integer from 0 to 6\n"
              "<neg_weight>: number of at least 0.0\n"
              "<pos_weight>: number of at least 0.0\n",
          .defaults = formatted("<loss>       = %u\n"
                                "<neg_weight> = %1.1f\n"
                                "<pos_weight> = %1.1f\n",
                                fresh.type, fresh.neg_weight, fresh.pos_weight)};
}

// The upper end is the largest int, since the seed is read as one: 2147483648 is refused. The -1
// is written out and not taken from seed_from_clock, so it has to follow any change of that
// constant or of is_random_seed.
Thelp_block random_seed() {
  return {.synopsis = "-r <seed>",
          .description = "Seeds the random numbers from which folds, resamples and cells are drawn.\n",
          .specifics = "<seed> = -1   a seed is taken from the clock\n",
          .ranges = "<seed>: integer from -1 to 2147483647\n",
          .defaults = "<seed> = -1\n"};
}

Thelp_block threads() {
  const Tparallel_control fresh;
  // The counts are asked for each time the block is built, so the help describes the machine it
  // runs on. With 6 cores and 12 logical processors it names 6 threads for 0, 5 for -1, and 12 as
  // the upper limit.
  const unsigned cores = Tthread_manager_base::number_of_physical_cores();
  const unsigned processors = Tthread_manager_base::number_of_logical_processors();
  // The test on cores keeps the count for -1 at one or more: a single core gives 1, and a count of
  // 0 also gives 1 instead of wrapping around in the unsigned subtraction.
  return {.synopsis = "-T <threads> [<thread_id_offset>]",
          .description =
              "Sets the number of threads. Each gets a logical processor, so there cannot be\n"
              "more threads than those. With hyperthreading, no physical core runs a second\n"
              "thread before all run one, and more threads than cores rarely help.\n"
              "<thread_id_offset> is added to the number of a thread before it is given its\n"
              "core, so that independent processes need not share cores: on six cores, run two\n"
              "processes of three threads each with -T 3 0 and -T 3 3.\n",
          .specifics = formatted("<threads> =  0   one thread per physical core, here %u\n"
                                 "<threads> = -1   one thread fewer, but at least one, here %u\n",
                                 cores, cores > 1 ? cores - 1 : 1),
          .ranges = formatted("<threads>:          integer from -1 to %u\n"
                              "<thread_id_offset>: integer from 0 to %u\n",
                              processors, processors),
          .defaults = formatted("<threads>          = %d\n"
                                "<thread_id_offset> = %u\n",
                                fresh.threads, fresh.thread_id_offset)};
}

}  // namespace

// The functions above are local to this file and are reached through this table. Codes that belong
// to a single tool are absent, and display_block prints nothing for them. The reference is bound
// while the program starts, so initializers of globals in other files must not rely on it.
const Thelp_table& shared_help = lasting(new Thelp_table{
    {HELP_ON_HELP, help},
    {HELP_DISPLAY, display},
    {HELP_GPU, GPUs},
    {HELP_TEST_LOSS, loss},
    {HELP_RANDOM_SEED, random_seed},
    {HELP_THREADS, threads},
});

}  // namespace nimbar
