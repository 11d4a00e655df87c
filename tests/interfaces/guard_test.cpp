#include "interfaces/flat/guard.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace nimbar {
namespace {

struct Tcancelled_call {
  bool unwound = false;   // through the work
  bool returned = false;  // from the wall
};

void* cancel_behind_the_wall(void* argument) {
  auto& call = *static_cast<Tcancelled_call*>(argument);
  walled("cancel_behind_the_wall", 0, [&] {
    struct Tnoted {
      bool& unwound;
      ~Tnoted() { unwound = true; }
    } const noted{call.unwound};
    pthread_cancel(pthread_self());
    pthread_testcancel();
    return 1;
  });
  call.returned = true;
  return nullptr;
}

// The wall stands also where a host's code runs outside any turn, with the cancellation of its thread in force. The
// runtime ends the process if a handler swallows the unwinding of a cancel.
TEST(Wall, LetsTheCancellationOfAThreadUnwindThroughIt) {
  Tcancelled_call call;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, cancel_behind_the_wall, &call), 0);
  void* result = nullptr;
  ASSERT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(result, PTHREAD_CANCELED);
  EXPECT_TRUE(call.unwound);
  EXPECT_FALSE(call.returned);
}

}  // namespace
}  // namespace nimbar
