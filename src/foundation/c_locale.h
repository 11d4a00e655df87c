#pragma once

#include <clocale>

namespace nimbar {

// While it lives, the C library reads and writes numbers with a decimal point in the calling thread. The locale of the
// process, which belongs to the host, is not touched.
class Tc_locale {
 public:
  Tc_locale() : previous(uselocale(c_locale())) {}
  ~Tc_locale() { uselocale(previous); }
  Tc_locale(const Tc_locale&) = delete;
  Tc_locale& operator=(const Tc_locale&) = delete;

 private:
  static locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
  }

  locale_t previous;
};

}  // namespace nimbar
