// The library leaves the process as it has found it.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>

#include <cfenv>
#include <tuple>

#include "library/host.h"
#include "library/process.h"
#include "support/decimal_comma.h"
#include "support/gzip.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {
namespace {

// The life of a model, with a team, files, gzip and failures in each. Returns its predictions.
Trows use_the_library(const Tsamples& data, const std::string& threads) {
  const Tscratch_folder folder;
  const Tmodel model(data, "LS");
  model.set("THREADS", threads);
  model.set("SCALE", "1");
  Trows predictions;
  output_of([&] {
    EXPECT_THROW(model.train("-i 0 6"), std::runtime_error);
    model.learn();
    predictions = model.test(data, "-d 1").predictions;

    for (const char* name : {"a.fsol", "absent/a.fsol"})
      nimbar_svm_write_solution(model.handle, folder.path(name).c_str(), 0, nullptr);
    const auto read = [&](const std::string& content) {
      return nimbar_svm_read_solution(0, folder.write("a.fsol.gz", content).c_str(), nullptr, nullptr);
    };
    const std::string whole = compressed(folder.read("a.fsol"));
    EXPECT_GT(Tmodel(read(whole)).handle, 0);
    EXPECT_EQ(read(whole.substr(0, whole.size() / 2)), -1);
    EXPECT_EQ(read(compressed(std::string(1 << 18, 'x'))), -1);  // while gzip still has more than a pipe holds
  });
  return predictions;
}

TEST(HostState, AffinityLocaleDescriptorsAndChildrenAreAsBefore) {
  const Tdecimal_comma locale;
  const auto state = [] {
    const bool has_children = waitpid(-1, nullptr, WNOHANG) != -1;
    return std::tuple(allowed_processors(), std::string(std::setlocale(LC_ALL, nullptr)), uselocale(nullptr),
                      entries_of("/proc/self/fd"), has_children);
  };
  const auto before = state();
  use_the_library(samples_of(noisy_wave, 500), threads_up_to(3));
  EXPECT_EQ(state(), before);
}

TEST(HostState, FloatingPointModeNeitherChangesNorMatters) {
  const Tsamples data = samples_of(noisy_wave, 500);
  const Trows usual = use_the_library(data, threads_up_to(3));

  std::fesetround(FE_UPWARD);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  const int traps = fegetexcept();
  const Trows found = use_the_library(data, threads_up_to(3));
  EXPECT_EQ(std::pair(std::fegetround(), fegetexcept()), std::pair(FE_UPWARD, traps));
  std::fesetenv(FE_DFL_ENV);
  EXPECT_EQ(found, usual);
}

// The first, small model lets the C and C++ libraries make what they keep for good.
TEST(HostState, CleaningReturnsTheMemory) {
  if (SANITIZED) GTEST_SKIP() << "A sanitizer has a heap of its own.";
  const auto memory_in_use = [] { return static_cast<double>(address_space() - mallinfo2().fordblks); };
  const Tsamples data = samples_of(noisy_wave, 3000);
  use_the_library(samples_of(noisy_wave, 100), "1");

  const double before = memory_in_use();
  use_the_library(data, "1");
  EXPECT_NEAR(memory_in_use(), before, 100e3);
}

}  // namespace
}  // namespace nimbar::test
