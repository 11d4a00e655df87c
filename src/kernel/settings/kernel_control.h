#pragma once

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/io/text_record.h"

namespace nimbar {

class Tdataset;

enum KERNEL_TYPES : unsigned {
  GAUSS_RBF,
  POISSON,
  HIERARCHICAL_GAUSS,              // one node
  EXPERIMENTAL_HIERARCHICAL_GAUSS  // several nodes
};

enum KERNEL_MEMORY_MODELS : unsigned {
  LINE_BY_LINE,  // the full matrix, row by row
  BLOCK,         // the full matrix in one piece
  CACHE,         // the rows that were used last
  EMPTY,         // nothing: entries are computed when they are asked for
  KERNEL_MEMORY_MODELS_MAX
};

inline constexpr int solver_default_NNs = -1;
inline constexpr int most_NNs = 100;  // that an option can ask for

// The settings of one kernel matrix and of its pre-kernel, the matrix of squared distances.
//
// The hierarchical Gauss kernel puts  H(x, y) = sum over the nodes n of  w_n (1 - exp(-|P_n x - P_n y|^2))  in the
// place of the squared distance. P_n picks the coordinates that node n lists and multiplies the k-th of them by the
// node's k-th coordinate weight.
struct Tkernel_control {
  unsigned kernel_type = GAUSS_RBF;  // of a hierarchy: the kernel that is applied to H
  unsigned hierarchical_kernel_type = GAUSS_RBF;
  unsigned memory_model_pre_kernel = BLOCK;
  unsigned memory_model_kernel = BLOCK;
  unsigned kernel_cache_size = 512;       // MB
  unsigned pre_kernel_cache_size = 1024;  // MB

  // Carried along, never used.
  bool kernel_matrix_only_on_GPU = false;
  bool pre_kernel_matrix_only_on_GPU = true;
  bool split_matrix_on_GPU_by_rows = true;
  double GPU_memory_fraction = 0.5;

  bool same_data_sets = false;  // rows and columns are the same samples, as in the training kernel
  unsigned max_col_set_size = 0;
  unsigned max_row_set_size = 0;
  bool include_labels = true;    // with `same_data_sets`: entries are multiplied by their two labels
  int NNs = solver_default_NNs;  // nearest neighbours kept per row
  unsigned kNN_chunks = 1;

  // An empty name means no file.
  std::string hierarchical_kernel_info_read_filename{};
  std::string hierarchical_kernel_info_write_filename{};
  // One entry per node. The coordinates of a node increase, and each has its weight.
  std::vector<double> hierarchical_weights{};
  std::vector<std::vector<double>> hierarchical_coordinate_weights{};
  std::vector<std::vector<unsigned>> hierarchical_coordinates{};
  unsigned true_dimension = 0;
  // Every node lists all coordinates below `true_dimension`, and gives the weight 0 to those that it does not look at.
  bool hierarchical_coordinates_expanded = false;
  bool made_consistent = false;
  unsigned number_of_nodes = 0;

  // Back to the defaults, except for the three lists of the nodes.
  void clear();
  // Derives the number of nodes and the two types from the node weights. Only the first call after `clear` acts.
  void make_consistent();

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit(self.kernel_type, self.memory_model_kernel, self.memory_model_pre_kernel, self.kernel_cache_size,
          self.pre_kernel_cache_size, self.NNs, line_end);
    visit(self.hierarchical_kernel_info_read_filename, line_end);
  }
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
  // The fields of the record hold what the options can give, or their defaults.
  bool is_sound() const;
  // For the options that name the information file, and for a run, whose records name it: a hierarchical type needs
  // one, and the records must be able to hold its name.
  void check_hierarchy_filename() const;

  // Without its nodes a hierarchical kernel has nothing to compute.
  static bool names_needed_file(unsigned type, const std::string& filename) {
    return !is_hierarchical_kernel_type(type) || !filename.empty();
  }
  // In MB, as an option can give it.
  static bool is_cache_size(unsigned size) { return size >= 1 && size < INT_MAX; }
  static bool is_kernel_type(unsigned type) { return type <= EXPERIMENTAL_HIERARCHICAL_GAUSS; }
  static bool is_memory_model(unsigned model) { return model < KERNEL_MEMORY_MODELS_MAX; }
  // As an option can give it; the settings may also leave the count to the solver.
  static bool is_NN_count(int count) { return count >= 0 && count <= most_NNs; }
  static bool is_hierarchical_kernel_type(unsigned type) {
    return type == HIERARCHICAL_GAUSS || type == EXPERIMENTAL_HIERARCHICAL_GAUSS;
  }
  bool is_hierarchical_kernel() const {
    return is_hierarchical_kernel_type(kernel_type) || is_hierarchical_kernel_type(hierarchical_kernel_type);
  }
  // Only the training matrix of a team of one thread can be cached.
  bool uses_cache() const { return memory_model_pre_kernel == CACHE || memory_model_kernel == CACHE; }
  bool is_full_matrix_pre_model() const { return memory_model_pre_kernel <= BLOCK; }
  bool is_full_matrix_model() const { return memory_model_kernel <= BLOCK; }

  // A file that is refused leaves the settings as they were.
  void read_hierarchical_kernel_info_from_file();
  void write_hierarchical_kernel_info_to_file() const;

  // Deals dim * saturation randomly ordered coordinates to the nodes: one after the other, round and round, if
  // `cyclic`; otherwise each node gets a block of its own and fills up with random others.
  void init_random_hierarchical_weights(unsigned dim, unsigned nodes, double saturation, bool cyclic, int seed,
                                        unsigned seed_offset);
  // One node per patch of an image that is stored row by row.
  void init_image_hierarchical_weights(unsigned patch_width, unsigned patch_height, unsigned image_width,
                                       unsigned image_height);
  // Draws factors from [1 - spread, 1 + spread]: one per coordinate weight, and one per node weight, which is squared.
  void change_random_hierarchical_weights(double spread, int seed, unsigned seed_offset);
  void expand_hierarchical_coordinates();
  void shrink_hierarchical_coordinates();

  // Sample n of node_data[j] becomes P_n of sample j. Dense or sparse, its coordinates are numbered like the node's
  // list.
  void convert_to_hierarchical_data_set(const Tdataset& dataset, std::vector<Tdataset>& node_data) const;
  // Joins the node samples of each of the samples from `start` up to `stop` into one dense sample.
  void convert_to_hierarchical_GPU_data_set(const std::vector<Tdataset>& node_data, Tdataset& joined, unsigned start,
                                            unsigned stop) const;

  // Where each node starts in a joined sample, and where the last one ends.
  void get_hierarchical_coordinate_intervals(std::vector<unsigned>& starts) const;
  unsigned get_total_number_of_hierarchical_coordinates() const;
  unsigned get_max_number_hierarchical_coordinates_at_nodes() const;
  // The plain sum of the node weights.
  double get_hierarchical_weight_square_sum() const;
};

// H of two samples, given by their node data. With the `weight_sum` of `get_hierarchical_weight_square_sum` it is never
// negative, and exactly 0 for equal samples.
double hierarchical_pre_kernel_function(double weight_sum, const std::vector<double>& weights, const Tdataset& x,
                                        const Tdataset& y);

}  // namespace nimbar
