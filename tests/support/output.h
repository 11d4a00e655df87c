#pragma once

#include <gtest/gtest.h>

#include <string>

namespace nimbar::test {

// What the action prints on standard output.
template <class Taction>
std::string output_of(Taction action) {
  testing::internal::CaptureStdout();
  try {
    action();
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}

inline const std::string no_error = "(no error)";

// The message that the action raises, or `no_error`. What it prints is dropped.
template <class Taction>
std::string error_of(Taction action) {
  try {
    output_of(action);
  } catch (const std::string& message) {
    return message;
  }
  return no_error;
}

// What the action prints up to and including the report of its error.
template <class Taction>
std::string report_of(Taction action) {
  return output_of([&] { EXPECT_THROW(action(), std::string); });
}

inline testing::AssertionResult contains(const std::string& text, const std::string& part) {
  const bool found = text.find(part) != std::string::npos;
  return testing::AssertionResult(found) << '"' << text << (found ? "\" contains \"" : "\" lacks \"") << part << '"';
}

}  // namespace nimbar::test
