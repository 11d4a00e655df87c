#pragma once

// Everything the library prints, and every error it detects, passes through here. Output goes to standard output, and
// numbers have a decimal point in every locale.

#include <atomic>
#include <string>

namespace nimbar {

enum ERROR_TYPES : int {
  ERROR_SILENT,
  ERROR_UNSPECIFIED,
  ERROR_IO,
  ERROR_DATA_MISMATCH,
  ERROR_DATA_STRUCTURE,
  ERROR_OUT_OF_MEMORY,
  ERROR_INCONSISTENT_VALUES,
  ERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS,
  ERROR_RUN_TIME
};

enum WEIGHT_DISPLAY_MODES : unsigned { DISPLAY_NO_WEIGHTS, DISPLAY_WEIGHTS, DISPLAY_WEIGHTS_AND_CLASS_ERRORS };

// The display level of the process: 0 shows only what was asked for, 1 progress and results, 2 and 3 details of cells
// and files, 4 matrices and solver runs, 5 to 7 the lives of objects, from large to small.
extern std::atomic<unsigned> info_mode;
extern unsigned warn_mode;
extern std::atomic<unsigned> weight_display_mode;

inline bool flush_info_will_show(unsigned level) { return info_mode.load(std::memory_order_relaxed) >= level; }

[[gnu::format(printf, 1, 2)]] void flush_info(const char* format, ...);
[[gnu::format(printf, 2, 3)]] void flush_info(unsigned level, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void flush_warn(unsigned level, const char* format, ...);

// Prints the header of the error class and the message at every display level, then throws the first 255 characters
// of the message as a std::string.
[[noreturn, gnu::format(printf, 2, 3)]] void flush_exit(int error_type, const char* format, ...);

// The library never ends the process of its host.
inline void my_exit(int) {}

[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...);

// Silences the display levels 1 to 3, and ends the silence. The pair does not nest.
void deactivate_display();
void reactivate_display();

class Tdeactivated_display {
 public:
  Tdeactivated_display() { deactivate_display(); }
  ~Tdeactivated_display();
  Tdeactivated_display(const Tdeactivated_display&) = delete;
  Tdeactivated_display& operator=(const Tdeactivated_display&) = delete;
};

}  // namespace nimbar
