#pragma once

#include <cfloat>
#include <cstdio>
#include <string>

namespace nimbar {

// An error is a mean loss, or one of these.
inline constexpr double ERROR_NOT_COMPUTED = -1.0;  // worse than everything else
inline constexpr double ERROR_IGNORED = -2.0;       // equal to everything but ERROR_NOT_COMPUTED

// As a run writes an error into its logs: a mean loss, or none.
inline bool is_logged_error(double error) { return error == ERROR_NOT_COMPUTED || (error >= 0.0 && error <= DBL_MAX); }
// As a record may hold it, where a mask can have set it aside.
inline bool is_error_value(double error) { return error == ERROR_IGNORED || is_logged_error(error); }

// Seconds as a run measures them, which its records add up and average.
inline bool is_time_value(double seconds) { return seconds >= 0.0 && seconds <= DBL_MAX; }

// The first argument of `display`. The detailed line falls back to the compact one below display level 3.
enum RECORD_DISPLAY_MODES : unsigned { DISPLAY_COMPACT, DISPLAY_DETAILED, DISPLAY_TIMES };

// One point of a grid with its errors and times. Records are compared by their keys: `val_error`, then
// `pos_val_error`, then `neg_val_error`.
struct Ttrain_val_info {
  double gamma = 1.0;
  double neg_weight = 1.0;
  double pos_weight = 1.0;
  double lambda = 1.0;

  double train_error = ERROR_NOT_COMPUTED;
  double neg_train_error = ERROR_NOT_COMPUTED;
  double pos_train_error = ERROR_NOT_COMPUTED;
  double val_error = ERROR_NOT_COMPUTED;
  double neg_val_error = ERROR_NOT_COMPUTED;
  double pos_val_error = ERROR_NOT_COMPUTED;

  // Seconds. "build" is the kernel and "pre_build" the pre-kernel; the transfer times belong to GPUs and stay 0.
  double train_build_time = 0.0;
  double train_pre_build_time = 0.0;
  double train_build_transfer_time = 0.0;
  double train_kNN_build_time = 0.0;
  double kernel_cache_hit_rate = 0.0;
  double pre_kernel_cache_hit_rate = 0.0;
  double val_build_time = 0.0;
  double val_pre_build_time = 0.0;
  double val_build_transfer_time = 0.0;
  double init_time = 0.0;
  double train_time = 0.0;
  double val_time = 0.0;

  Ttrain_val_info();
  // A record for `apply_mask`. ERROR_IGNORED sets all keys to that value; 0 sets them to the largest, which is no
  // bound.
  explicit Ttrain_val_info(double value);

  void copy(const Ttrain_val_info& other) { *this = other; }
  void clear();  // keeps the hyper-parameters
  void ignore();
  // A negative key of the mask replaces this record's. Any other is an upper bound: a record above it is ignored.
  void apply_mask(const Ttrain_val_info& mask);

  static double add_error(double a, double b);
  static double multiply_error(double factor, double error);
  static bool equal(double a, double b);
  static bool less(double a, double b);

  // Sums and multiples keep the hyper-parameters of the (left) record.
  Ttrain_val_info& operator+=(const Ttrain_val_info& other);
  Ttrain_val_info& operator*=(double factor);
  Ttrain_val_info operator+(const Ttrain_val_info& other) const;
  bool operator==(const Ttrain_val_info& other) const;
  bool operator<(const Ttrain_val_info& other) const;

  double full_kernel_time() const;

  void display(unsigned mode, unsigned level) const;
  std::string displaystring(unsigned mode) const;
  std::string displaystring_parameters(unsigned mode) const;
  std::string displaystring_train_error(unsigned mode) const;
  std::string displaystring_val_error(unsigned mode) const;
  std::string displaystring_kernel(unsigned mode) const;
  std::string displaystring_time(unsigned mode) const;

  // The start of a log line. The line names the grid point of its record: reading keeps the hyper-parameters of the
  // record, which come from the settings of the grid, and refuses a line that names others.
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit);
  // Errors, times and cache hit rates as a run gives them.
  bool is_sound() const;
  void write_to_file(FILE* fp) const;
  void read_from_file(FILE* fp);

 protected:
  static unsigned effective_display_mode(unsigned mode);
  // Mask one key, or all keys of this class. False if a bound is exceeded.
  template <class Tkey>
  static bool mask_key(Tkey& key, Tkey mask) {
    if (mask < 0) key = mask;
    return !(key > mask);
  }
  bool mask_errors(const Ttrain_val_info& mask);
};

Ttrain_val_info operator*(double factor, Ttrain_val_info info);

}  // namespace nimbar
