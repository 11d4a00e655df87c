#pragma once

// Faults that reach the library from outside. faults.cpp replaces operator new and pthread_create in the whole program.

namespace nimbar::test {

// While it lives, one event of its kind fails: the one that follows `successes` others.
class Tfault {
 public:
  enum KIND : unsigned { ALLOCATION, ALLOCATION_IN_WORKER, THREAD_CREATION };

  Tfault(unsigned kind, unsigned successes);
  Tfault(const Tfault&) = delete;
  ~Tfault();

  // Of the latest fault, also after its end.
  static bool has_struck();
};

}  // namespace nimbar::test
