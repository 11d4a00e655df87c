#include "foundation/console.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/c_locale.h"

namespace nimbar {

std::atomic<unsigned> info_mode = 1;
unsigned warn_mode = 1;
std::atomic<unsigned> weight_display_mode = DISPLAY_NO_WEIGHTS;

namespace {

unsigned info_mode_back_up = 0;
bool info_mode_back_up_activated = false;

std::string text_of(const char* format, va_list arguments) {
  const Tc_locale locale;
  va_list measured;
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);

  std::string text(length > 0 ? length : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

// Straight to the descriptor of the standard output, after what the host has left in the buffer of its stream: so a
// message of the library never waits in that buffer, where a child that a fork made meanwhile would find a copy and
// write it again when it ends. A host may have given the standard output a stream of its own making, without a
// descriptor, which then takes the message.
void print(const char* format, va_list arguments) {
  // Most messages fit here, and so need no memory, which may be what has run out.
  std::array<char, 1024> short_text{};
  va_list measured;
  va_copy(measured, arguments);
  int length = 0;
  {
    const Tc_locale locale;
    length = std::vsnprintf(short_text.data(), short_text.size(), format, measured);
  }
  va_end(measured);
  const std::string long_text = length >= static_cast<int>(short_text.size()) ? text_of(format, arguments) : "";
  const std::string_view text =
      long_text.empty() ? std::string_view(short_text.data(), std::max(length, 0)) : std::string_view(long_text);
  std::fflush(stdout);
  const int output = fileno(stdout);
  if (output < 0) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return;
  }
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t put = write(output, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    written += put;
  }
}

const char* header_of(int error_type) {
  switch (error_type) {
    case ERROR_SILENT:
      return "";
    case ERROR_IO:
      return "\n\nIO ERROR:\n";
    case ERROR_DATA_MISMATCH:
      return "\n\nDATA MISMATCH ERROR:\n";
    case ERROR_DATA_STRUCTURE:
      return "\n\nDATA STRUCTURE ERROR:\n";
    case ERROR_OUT_OF_MEMORY:
      return "\n\nERROR_OUT_OF_MEMORY:\n";
    case ERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS:
      return "\n\nERROR_DATA_FALLS_OUTSIDE_SAFE_PARAMETERS:\n";
    case ERROR_RUN_TIME:
      return "\n\nRUN TIME ERROR:\n";
    default:
      return "\n\nERROR:\n";
  }
}

}  // namespace

void flush_info(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  print(format, arguments);
  va_end(arguments);
}

void flush_info(unsigned level, const char* format, ...) {
  if (!flush_info_will_show(level)) return;
  va_list arguments;
  va_start(arguments, format);
  print(format, arguments);
  va_end(arguments);
}

void flush_warn(unsigned level, const char* format, ...) {
  if (warn_mode < level) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = text_of(format, arguments);
  va_end(arguments);
  flush_info("\nWARNING: %s", message.c_str());
}

void flush_exit(int error_type, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string message = text_of(format, arguments);
  va_end(arguments);

  flush_info("%s%s", header_of(error_type), message.c_str());
  flush_warn(2, "This should usually not happen. It is more safe to restart your process right now.\n\n");
  throw message.substr(0, 255);
}

std::string formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = text_of(format, arguments);
  va_end(arguments);
  return text;
}

void deactivate_display() {
  if (info_mode_back_up_activated)
    flush_exit(ERROR_UNSPECIFIED, "Trying to deactivate display that has already been deactivated.");
  info_mode_back_up = info_mode;
  info_mode_back_up_activated = true;
  if (info_mode <= 3) info_mode = 0;
}

void reactivate_display() {
  if (!info_mode_back_up_activated)
    flush_exit(ERROR_UNSPECIFIED, "Trying to re-activated display without having deactivated it.");
  info_mode = info_mode_back_up;
  info_mode_back_up_activated = false;
}

Tdeactivated_display::~Tdeactivated_display() {
  if (info_mode_back_up_activated) reactivate_display();
}

}  // namespace nimbar
