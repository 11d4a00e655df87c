#pragma once

// Printers to drop into the code while hunting a fault. They print at every display level.

#include <string>

#include "foundation/console.h"
#include "foundation/data/sample.h"

namespace nimbar {

inline void ddump(const char* text) { flush_info("%s ", text); }
inline void ddump(const std::string& text) { ddump(text.c_str()); }
inline void ddump(bool value) { ddump(value ? "true" : "false"); }
inline void ddump(int value) { flush_info("%d ", value); }
inline void ddump(unsigned value) { flush_info("%u ", value); }
inline void ddump(float value) { flush_info("%f ", static_cast<double>(value)); }
inline void ddump(double value) { flush_info("%2.10lf ", value); }
inline void ddump(const double* pointer) { flush_info("%p ", static_cast<const void*>(pointer)); }

inline void ddump(const Tsample& sample) {
  flush_info("%2.4f:  ", sample.label);
  for (unsigned i = 0; i < sample.dim(); i++) flush_info("%2.4f  ", sample.coord(i));
}

inline void dump(double value) { flush_info("\n%lf ", value); }
inline void dump() {
  flush_info("\n-------------------------- Dump point passed ----------------------------------\n");
}

}  // namespace nimbar
