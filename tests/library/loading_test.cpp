#include <dlfcn.h>
#include <gtest/gtest.h>

#include "library/host.h"

namespace nimbar::test {
namespace {

#define LOOK_UP(library, function) reinterpret_cast<decltype(&function)>(dlsym(library, #function))

// The data are large enough for a team of threads.
TEST(Loading, UnloadingEndsLiveHandlesAndStartsAfresh) {
  const Tsamples data = samples_of(two_halves, 600);
  for (int round = 0; round < 2; round++) {
    void* library = dlopen(SHARED_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();

    Targuments train("-d 0 -g [ 1 ] -l [ 0.01 ] -f 3 2"), select("-R 1");
    const int handle = LOOK_UP(library, nimbar_svm_init)(data.coordinates.data(), data.size(), 2, data.labels.data());
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(rows_of(LOOK_UP(library, nimbar_svm_train)(handle, train.argc(), train.argv())).size(), 2);
    EXPECT_EQ(rows_of(LOOK_UP(library, nimbar_svm_select)(handle, select.argc(), select.argv())).size(), 2);

    EXPECT_EQ(dlclose(library), 0);
    ASSERT_EQ(dlopen(SHARED_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

}  // namespace
}  // namespace nimbar::test
