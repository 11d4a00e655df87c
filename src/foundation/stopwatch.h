#pragma once

#include <chrono>

namespace nimbar {

// Seconds on the monotonic clock.
inline double wall_time() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Adds the seconds that it lives to a time field. In a team all threads may hold one for the same field, if it is
// running in one of them only:
//
//     const Tstopwatch watch(info.init_time, is_first_thread());
class Tstopwatch {
 public:
  explicit Tstopwatch(double& seconds, bool running = true)
      : field(running ? &seconds : nullptr), start(running ? wall_time() : 0.0) {}
  ~Tstopwatch() {
    if (field != nullptr) *field += wall_time() - start;
  }
  Tstopwatch(const Tstopwatch&) = delete;
  Tstopwatch& operator=(const Tstopwatch&) = delete;

 private:
  double* field;
  double start;
};

}  // namespace nimbar
