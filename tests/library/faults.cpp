/*
 * Makes one chosen allocation or thread creation fail, by standing in for operator new and
 * pthread_create. A Tfault sets a shared kind and countdown, which the replacements consult
 * through strikes(); all other calls go on to malloc or the real pthread_create.
 */
#include "library/faults.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace nimbar::test {

namespace {

constexpr unsigned no_fault = ~0U;
std::atomic<unsigned> armed_kind = no_fault;
std::atomic<long> successes_left = 0;
pthread_t host_thread;

// The kind is tested first, so that other events leave the countdown alone. From 2, two events
// pass, the third finds 0 and fails, and the counter stays negative for has_struck().
bool strikes(unsigned kind) { return armed_kind == kind && successes_left-- == 0; }

// A worker is any thread other than the one that built the fault.
bool allocation_fails() {
  return strikes(Tfault::ALLOCATION) ||
         (armed_kind != no_fault && pthread_self() != host_thread && strikes(Tfault::ALLOCATION_IN_WORKER));
}

}  // namespace

Tfault::Tfault(unsigned kind, unsigned successes) {
  host_thread = pthread_self();
  successes_left = successes;
  // Arming comes last, so that no event meets an old countdown.
  armed_kind = kind;
}

Tfault::~Tfault() { armed_kind = no_fault; }

bool Tfault::has_struck() { return successes_left < 0; }

}  // namespace nimbar::test

using namespace nimbar::test;

// What a sanitizer has in the place of pthread_create.
extern "C" [[gnu::weak]] int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                   void* argument) noexcept {
  auto* create = __interceptor_pthread_create;
  if (create == nullptr) create = reinterpret_cast<decltype(create)>(dlsym(RTLD_NEXT, "pthread_create"));
  return strikes(Tfault::THREAD_CREATION) ? EAGAIN : create(thread, attributes, entry, argument);
}

void* operator new(std::size_t size) {
  void* memory = allocation_fails() ? nullptr : std::malloc(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// Sanitizers bring their own, which would not go through the above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocation_fails() ? nullptr : std::malloc(size);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
