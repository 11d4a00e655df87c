/*
 * Loads the shared library at run time, as a plug-in host does, and checks what loading and
 * unloading do to the process. Functions are looked up by name after each dlopen, since their
 * addresses are valid only until the matching dlclose. Where threads call without end, the work
 * runs in a child process, so that the test's own process stays free of them.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeinfo>

#include "library/host.h"
#include "library/process.h"

namespace nimbar::test {
namespace {

using namespace std::string_literals;

// The header supplies only the type, in an unevaluated operand, and the address comes from dlsym.
// The plain name is found only for functions with C linkage.
#define LOOK_UP(library, function) reinterpret_cast<decltype(&function)>(dlsym(library, #function))

// The data are large enough for a team of threads.
TEST(Loading, UnloadingEndsLiveHandlesAndStartsAfresh) {
  const Tsamples data = samples_of(two_halves, 600);
  for (int round = 0; round < 2; round++) {
    void* library = dlopen(SHARED_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();

    Targuments train("-d 0 -g [ 1 ] -l [ 0.01 ] -f 3 2"), select("-R 1");
    // A second round that still knew the handle of the first would not get 1 again. The handle is
    // left uncleaned, so dlclose meets it alive.
    const int handle = LOOK_UP(library, nimbar_svm_init)(data.coordinates.data(), data.size(), 2, data.labels.data());
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(rows_of(LOOK_UP(library, nimbar_svm_train)(handle, train.argc(), train.argv())).size(), 2);
    EXPECT_EQ(rows_of(LOOK_UP(library, nimbar_svm_select)(handle, select.argc(), select.argv())).size(), 2);

    EXPECT_EQ(dlclose(library), 0);
    // RTLD_NOLOAD gives null only if the library is no longer resident. Otherwise the next round
    // would go on with the old state.
    ASSERT_EQ(dlopen(SHARED_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

// A child forked while threads call unloads the library, whose calls it cannot wait for, and forks again: no handler of
// the library runs any more.
TEST(Loading, ChildForkedWhileThreadsCallUnloadsTheLibraryAndEnds) {
  if (ADDRESS_SANITIZED) GTEST_SKIP() << forked_sanitizer;
  const Tsamples data = samples_of(two_halves, 20);
  void* library = dlopen(SHARED_LIBRARY, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto init = LOOK_UP(library, nimbar_svm_init);
  const auto clean = LOOK_UP(library, nimbar_svm_clean);
  // Runs in a child of its own, so the process that forks it keeps its library loaded and can
  // repeat the attempt.
  const auto unloads_and_forks = [&] {
    return dlclose(library) == 0 && dlopen(SHARED_LIBRARY, RTLD_NOW | RTLD_NOLOAD) == nullptr &&
           holds_within(10, [] { return true; });
  };
  std::atomic<unsigned> calls = 0;
  EXPECT_TRUE(holds_within(60, [&] {
    for (unsigned t = 0; t < 4; t++)
      std::thread([&] {
        // Never ends by itself: the _exit() or the alarm of the surrounding child stops it.
        for (;; calls++) clean(init(data.coordinates.data(), data.size(), 2, data.labels.data()));
      }).detach();
    while (calls < 100) std::this_thread::yield();
    for (unsigned child = 0; child < 20; child++)
      if (!holds_within(10, unloads_and_forks)) return false;
    return true;
  }));
  // The threads lived in the child only, so no call is under way here.
  dlclose(library);
}

TEST(Loading, ProcessThatIsConfinedToOneProcessorTrainsOnIt) {
  const Tsamples data = samples_of(two_halves, 600);
  // The set is sorted, so this is the allowed processor with the highest number.
  const std::set<int> all = allowed_processors(), last = {*all.rbegin()};
  // Comes before dlopen, so that the library meets the narrow mask from its loading on.
  confine_to(last);
  void* library = dlopen(SHARED_LIBRARY, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();

  Targuments train("-d 0 -T 0 -g [ 1 ] -l [ 0.01 ] -f 3 2");
  const int handle = LOOK_UP(library, nimbar_svm_init)(data.coordinates.data(), data.size(), 2, data.labels.data());
  EXPECT_EQ(rows_of(LOOK_UP(library, nimbar_svm_train)(handle, train.argc(), train.argv())).size(), 2);
  EXPECT_EQ(allowed_processors(), last);
  dlclose(library);
  // This test runs in the test process itself, and later tests need the full mask.
  confine_to(all);
}

// A host with declarations of its own finds these by names that spell out their parameters.
TEST(Loading, FunctionsOnCppTypesKeepTheirDecoratedNames) {
  void* library = dlopen(SHARED_LIBRARY, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  // Under the Itanium C++ ABI this is the encoded parameter type, which completes the symbol of a
  // function that takes one such matrix. In the first name below, 20 is the length of the
  // identifier, i stands for int and j for unsigned.
  const std::string matrix = typeid(std::vector<std::vector<double>>).name();
  for (const std::string& name :
       {"_Z20nimbar_svm_get_coverij"s, "_Z23nimbar_svm_get_solutionijjj"s,
        "_Z14convertValInfoiiiN6nimbar19Tsvm_train_val_infoE"s, "_Z20convertMatrixToArray" + matrix})
    EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  dlclose(library);
}

}  // namespace
}  // namespace nimbar::test
