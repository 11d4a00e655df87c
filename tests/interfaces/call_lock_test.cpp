#include "interfaces/flat/call_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace nimbar {
namespace {

// Callers come one after another while the first holds the turn, which then calls again at once. Each notes its number
// when its turn has come.
TEST(CallLock, TurnsAreTakenInTheOrderInWhichTheCallsCame) {
  constexpr int callers = 3;
  std::vector<int> order;  // written only in a turn
  {
    std::optional<Tcall_lock> first(std::in_place);
    std::vector<std::jthread> waiting;
    for (int caller = 1; caller <= callers; caller++) {
      waiting.emplace_back([&, caller] {
        const Tcall_lock turn;
        order.push_back(caller);
      });
      while (Tcall_lock::waiting() < static_cast<unsigned>(caller)) std::this_thread::yield();
    }
    first.reset();
    const Tcall_lock again;
    order.push_back(0);
  }
  EXPECT_EQ(order, (std::vector{1, 2, 3, 0}));
  EXPECT_EQ(Tcall_lock::waiting(), 0);
}

}  // namespace
}  // namespace nimbar
