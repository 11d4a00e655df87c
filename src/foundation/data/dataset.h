#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/data/label_triple.h"
#include "foundation/data/sample.h"
#include "foundation/data/subset_info.h"
#include "foundation/large_vector.h"
#include "foundation/padded_array.h"

namespace nimbar {

enum SCALING_METHODS : unsigned { STANDARD_SCALING, QUANTILE_SCALING };

void check_scaling_dimension(unsigned dim, const std::vector<double>& scale, const std::vector<double>& translate);

// An ordered list of samples. An owning set holds copies of its own and may change them; a borrowing set shares the
// samples of another set. Sharing keeps all samples of that set alive, so a borrowing set may outlive its source, and
// an object that holds one is cheap and safe to copy.
class Tdataset {
 public:
  Tdataset() = default;
  // Owning, dense; null labels give unlabelled samples.
  Tdataset(const double* x, unsigned size, unsigned dim, const double* labels, bool column_major = false);
  // A new copy borrows, even from an owning set. A set that is assigned a copy stays owning or borrowing as it was, and
  // one that is moved to becomes what the other was.
  Tdataset(const Tdataset& other);
  Tdataset& operator=(const Tdataset& other);
  Tdataset(Tdataset&& other) noexcept = default;
  Tdataset& operator=(Tdataset&& other) noexcept = default;
  ~Tdataset();

  void clear();
  void copy(const Tdataset& other);
  void enforce_ownership();  // replaces borrowed samples by copies
  bool owns_samples() const { return owns_samples_; }

  unsigned size() const { return samples.size(); }
  bool empty() const { return samples.empty(); }
  unsigned dim() const;  // the largest of all samples; takes a pass over them

  // Checks the position and blocks the sample. Loops over valid positions use operator[], which does neither. Copy
  // from the sample, but never move from it: its coordinates may lie in memory that belongs to the set.
  Tsample* sample(unsigned i) const;
  const Tsample& operator[](unsigned i) const { return *samples[i]; }
  void check_position(unsigned i) const;

  // A borrowing set keeps this pointer as it is: the caller must keep the sample alive.
  void push_back(Tsample* sample);
  void push_back(Tsample sample);  // owning sets only
  void push_back(const Tdataset& other);

  // A `max_samples` of 0 reads to the end of the stream.
  void read_from_file(FILE* fp, unsigned type, unsigned max_samples, unsigned dim);
  void read_from_file(const std::string& filename);
  void write_to_file(FILE* fp, unsigned type, Tdigits digits = Tdigits::six) const;
  void write_to_file(const std::string& filename) const;

  std::vector<double> get_labels() const;
  std::vector<int> class_labels() const;  // distinct and ascending; none unless the set is classification data
  bool is_classification_data() const;
  bool is_unsupervised_data() const;
  Tsubset_info create_subset_info_with_label(double label) const;
  void change_labels(double old_label, double new_label);
  void set_label_of_sample(unsigned i, double label);
  void store_original_labels();
  Tlabel_triple get_original_labels() const { return original_labels; }

  void create_subset(Tdataset& target, const Tsubset_info& positions, bool take_ownership = false) const;
  // Borrows like `create_subset`, but does not look at the labels.
  Tdataset subset(const Tsubset_info& positions) const;
  std::vector<unsigned> get_sample_numbers() const;
  void sort_by_number();
  void check_whether_complete_and_ordered() const;
  std::vector<double> get_column(unsigned j) const;  // coordinate j of every sample
  std::unique_ptr<double[]> convert_to_array(unsigned start, unsigned end) const;
  unsigned required_memory_on_GPU(unsigned start, unsigned end) const { return dim() * (end - start); }
  bool operator==(const Tdataset& other) const;

  // The map x -> translate + scale * x, coordinate by coordinate. Applying it gives the set new samples of its own, and
  // leaves those that it shared with other sets as they are.
  void compute_scaling(std::vector<double>& scale, std::vector<double>& translate, double tau, unsigned method,
                       bool uniform, bool to_unit) const;
  void apply_scaling(const std::vector<double>& scale, const std::vector<double>& translate);
  // A scaled, owning copy. The set may have any dimension: coordinates beyond the vectors stay as they are.
  Tdataset scaled(const std::vector<double>& scale, const std::vector<double>& translate) const;

  // Covers return the positions of their centres; all radii are squared. With a `subset_size` between 1 and the size of
  // the set, the cover is built on a random subset of that size. An empty set, a coordinate that is not finite and a
  // cell size of 0 are errors. For many queries of the closest sample use Tsample_blocks.
  unsigned get_index_of_closest_sample(const Tsample* sample) const;
  Tsubset_info create_cover_subset_info_by_radius(double radius, int seed, unsigned subset_size) const;
  Tsubset_info create_cover_subset_info_by_kNN(unsigned k, int seed, bool reduce, std::vector<double>& radii,
                                               unsigned subset_size) const;
  Tsubset_info create_region_subset_info(unsigned max_size, int seed, double ignore_fraction,
                                         std::vector<double>& radii, unsigned subset_size) const;
  double get_approximate_radius() const;

  // Reorders the samples into compact chunks; `permutation` receives the old position of each.
  void group_spatially(unsigned chunk_size, unsigned chunks, std::vector<unsigned>& permutation);

 private:
  struct Tstore;

  void own(Tlarge_vector<Tsample> block, Tpadded_array coordinates = {});
  void append_own(Tsample sample);
  std::optional<Tlabel_triple> find_binary_labels() const;

  Tlarge_vector<Tsample*> samples;
  std::vector<std::shared_ptr<Tstore>> stores;  // keep the samples alive; an owning set has just one
  bool owns_samples_ = false;
  Tlabel_triple original_labels{};
};

}  // namespace nimbar
