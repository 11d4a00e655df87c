#pragma once

#include <cstdio>

namespace nimbar {

struct Trecord_writer;
struct Trecord_reader;

// The result of one solve, without its support vectors.
class Tsolution {
 public:
  Tsolution() = default;
  Tsolution(const Tsolution&) = default;
  Tsolution& operator=(const Tsolution&) = default;
  virtual ~Tsolution() = default;

  void clear() { *this = Tsolution(); }
  void copy(const Tsolution* source);

  virtual void resize(unsigned new_size);
  virtual void reserve(unsigned new_capacity);
  unsigned size() const { return size_; }
  // The most that was reserved or used, here or in the source of a copy. It does not tell how much memory is held.
  unsigned capacity() const { return capacity_; }

  void set_prediction_modifiers(double new_offset, double new_clipp_value);
  double get_clipp_value() const { return clipp_value; }
  void set_weights(double new_neg_weight, double new_pos_weight);
  // As a run makes them: the class weights of a grid point, and the clipping of its validation.
  bool is_sound() const;

  // One line, which ends with the size.
  void write_to_file(FILE* fp) const;
  void read_from_file(FILE* fp);
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit);

  double offset = 0.0;
  double clipp_value = 0.0;  // if positive, predictions are cut to [-clipp_value, clipp_value]
  double pos_weight = 1.0;
  double neg_weight = 1.0;

 protected:
  // The line of the record, which ends with the size. Both return that size; the reader does not take it on.
  unsigned visit_scalars(const Trecord_writer& write) const;
  unsigned visit_scalars(const Trecord_reader& read);

 private:
  unsigned size_ = 0;
  unsigned capacity_ = 0;
};

}  // namespace nimbar
