#include "interfaces/flat/call_lock.h"

#include <mutex>

namespace nimbar {

namespace {

// Its constructor is constant, so it is ready for any call, even from the static objects of a host.
constinit std::mutex turn;
constinit thread_local bool holds_turn = false;

}  // namespace

Tcall_lock::Tcall_lock() : outermost(!holds_turn) {
  if (!outermost) return;
  turn.lock();
  holds_turn = true;
}

Tcall_lock::~Tcall_lock() {
  if (!outermost) return;
  holds_turn = false;
  turn.unlock();
}

}  // namespace nimbar
