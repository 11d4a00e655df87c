#pragma once

#include "foundation/console.h"

namespace nimbar::test {

// Sets the display level, and puts the display settings of the process back afterwards.
class Tdisplay_level {
 public:
  explicit Tdisplay_level(unsigned level) : old_level(info_mode.exchange(level)) {}
  ~Tdisplay_level() {
    info_mode = old_level;
    weight_display_mode = old_weight_mode;
  }

 private:
  unsigned old_level;
  unsigned old_weight_mode = weight_display_mode;
};

}  // namespace nimbar::test
