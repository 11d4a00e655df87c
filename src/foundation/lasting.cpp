#include "foundation/lasting.h"

#include <atomic>

namespace nimbar {

namespace {

struct Tlasting_object {
  void* object;
  void (*destroy)(void*);
  Tlasting_object* older;
};

// Trivially destroyed, so that it is there for as long as the library is loaded.
constinit std::atomic<Tlasting_object*> newest{nullptr};

}  // namespace

void lasting_detail::remember(void* object, void (*destroy)(void*)) {
  auto* entry = new Tlasting_object{object, destroy, newest.load()};
  while (!newest.compare_exchange_weak(entry->older, entry)) {
  }
}

void free_lasting_state() {
  Tlasting_object* entry = newest.exchange(nullptr);
  while (entry != nullptr) {
    entry->destroy(entry->object);
    Tlasting_object* older = entry->older;
    delete entry;
    entry = older;
  }
}

}  // namespace nimbar
