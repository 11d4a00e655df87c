/*
 * Supplies the samples for the benchmarks, either read from a text file or generated, and cuts or
 * repeats them to a wanted size. Coordinates lie row by row in one vector, dim numbers for each
 * label, and the functions keep both vectors in step.
 */
#include "samples.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

namespace nimbar::bench {

namespace {

constexpr unsigned generated_dim = 10;

// The label is label_of(x, noise), with noise from [-0.5, 0.5).
template <class Tlabel_of>
Tsamples generated(unsigned size, Tlabel_of label_of) {
  // The engine starts from its default seed in each call, and each sample takes 11 numbers from
  // it. That is why a longer set begins with the samples of a shorter one.
  std::mt19937 engine;
  const auto uniform = [&] { return std::ldexp(static_cast<double>(engine()), -32); };
  Tsamples samples;
  samples.dim = generated_dim;
  samples.coordinates.resize(std::size_t{size} * generated_dim);
  for (std::size_t i = 0; i < size; i++) {
    double* x = &samples.coordinates[i * generated_dim];
    std::generate_n(x, generated_dim, uniform);
    samples.labels.push_back(label_of(x, uniform() - 0.5));
  }
  return samples;
}

}  // namespace

Tsamples Tsamples::rows(unsigned start, unsigned stop) const {
  // With 100 samples, rows(80, 150) gives the last 20, and a start beyond the end gives none.
  const std::size_t first = std::min(start, size());
  const std::size_t last = std::min(stop, size());
  return {dim,
          {coordinates.data() + first * dim, coordinates.data() + last * dim},
          {labels.data() + first, labels.data() + last}};
}

Tsamples Tsamples::repeated_to(unsigned new_size) const {
  Tsamples repeated = *this;
  // Whole copies are appended and the surplus is cut: 300 samples repeated to 700 grow to 900
  // first. The loop needs at least one sample to come to an end.
  while (repeated.size() < new_size) {
    repeated.coordinates.insert(repeated.coordinates.end(), coordinates.begin(), coordinates.end());
    repeated.labels.insert(repeated.labels.end(), labels.begin(), labels.end());
  }
  return repeated.rows(0, new_size);
}

Tsamples read_samples(const std::string& filename) {
  std::ifstream file(filename);
  Tsamples samples;
  for (std::string line; std::getline(file, line);) {
    std::ranges::replace(line, ',', ' ');
    std::istringstream numbers(line);
    const std::vector<double> row(std::istream_iterator<double>(numbers), {});
    // Reading stops early at a word that is no number, and then the end of the line is not
    // reached. An empty line fails as well, for want of a label and a coordinate.
    if (!numbers.eof() || row.size() < 2 || (samples.size() > 0 && row.size() != samples.dim + 1))
      throw std::runtime_error("A line of data is malformed.");
    samples.dim = row.size() - 1;
    samples.labels.push_back(row[0]);
    samples.coordinates.insert(samples.coordinates.end(), row.begin() + 1, row.end());
  }
  if (samples.size() == 0) throw std::runtime_error("The data file is missing or empty.");
  return samples;
}

Tsamples regression_samples(unsigned size) {
  return generated(size, [](const double* x, double noise) {
    return 0.4 * std::sin(6 * x[0] + 3 * x[1]) + 0.4 * (x[2] * x[3] - x[4]) + 0.2 * noise;
  });
}

// Equal sectors around the centre of the cube, which wind along a third axis. Every class borders on two others.
Tsamples class_samples(unsigned size, unsigned classes) {
  return generated(size, [&](const double* x, double noise) {
    const double turns = std::atan2(x[0] - 0.5, x[1] - 0.5) / (2 * std::numbers::pi) + 0.5 * x[2] * x[3];
    // turns is at least -0.5, so adding 1 keeps the value positive, as std::fmod needs for a
    // result from 0 to classes - 1. With 2 classes, turns of 0.75 and no noise, 3.5 is floored to
    // 3 and wraps to class 1.
    return std::fmod(std::floor((turns + 1) * classes + 0.2 * noise), classes);
  });
}

}  // namespace nimbar::bench
