#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "foundation/data/dataset.h"
#include "foundation/data/distances.h"
#include "foundation/io/text_record.h"

namespace nimbar {

// One cover, with a slot for each of its centres. The Voronoi cell of a centre is either divided further by a child
// node, or it is a cell of the task: a leaf slot.
struct Tvoronoi_by_tree_node {
  static constexpr unsigned no_child = 0;               // the place of the root, which is nobody's child
  static constexpr unsigned unplaced_child = UINT_MAX;  // read, but not yet given its place by the tree

  // The number of slots and, slot by slot, whether a child divides it, all on one line. A reader marks the slots with a
  // child as unplaced, and grows the list with the flags that it reads.
  template <class Tchildren, class Visit>
  static void visit_slots(Tchildren& children, Visit visit) {
    unsigned count = static_cast<unsigned>(children.size());
    visit(count);
    if constexpr (!std::is_const_v<Tchildren>) children.clear();
    for (std::size_t slot = 0; slot < count; slot++) {
      bool has_child = element_at(children, slot) != no_child;
      visit(has_child);
      if constexpr (!std::is_const_v<Tchildren>) children[slot] = has_child ? unplaced_child : no_child;
    }
  }

  Tsubset_info cover;            // the centres, by their numbers in the training data
  Tsample_blocks cover_dataset;  // the same as samples
  std::vector<double> squared_radii;
  std::vector<int> cell_numbers;   // -1 for a slot with a child
  std::vector<unsigned> children;  // places among the nodes of the tree

  void clear() { *this = {}; }
  void copy(const Tvoronoi_by_tree_node* source);  // all but the children

  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit) {
    visit_slots(self.children, visit);
    visit(line_end, self.cover, self.cell_numbers, self.squared_radii);
  }
  // The radii decide the gammas of the cells, which a selection from files computes again.
  static constexpr Tnumber_form number_form = exact_form;
  void write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp, number_form}); }
  void read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }
};

// Voronoi cells within Voronoi cells. The nodes lie side by side in one vector and nothing recurses, so a tree may have
// any depth.
//
// Cell numbers and the record follow one traversal: depth first, a node before its children, and these from the last
// slot to the first.
class Tvoronoi_tree {
 public:
  static constexpr unsigned root = 0;

  void clear() { *this = {}; }
  void copy(const Tvoronoi_tree& source) { *this = source; }
  bool empty() const { return nodes[root].children.empty(); }

  Tvoronoi_by_tree_node& node(unsigned place) { return nodes[place]; }
  const Tvoronoi_by_tree_node& node(unsigned place) const { return nodes[place]; }
  // Hangs an empty node into a slot and returns its place. References to nodes do not survive this.
  unsigned add_child(unsigned parent, unsigned slot);

  // Numbers the leaf slots, and returns how many there are.
  unsigned determine_cell_numbers();
  std::vector<double> squared_radii_of_cells() const;

  // The leaf slot that the sample reaches by going to the nearest centre of each node.
  unsigned cell_of_sample(const Tsample& sample) const;
  bool has_same_centres_as(const Tvoronoi_tree& other) const;  // in the same slots of the same nodes

  // The record names the centres by their numbers only: after reading, `load_centres` fetches them.
  void write_to_file(FILE* fp) const;
  void read_from_file(FILE* fp);
  // The nodes one after the other, in the order of the traversal.
  template <class Self, class Visit>
  static void visit_record(Self& self, Visit visit);
  // Only a root may be without slots, and the cell numbers must be those that the shape of the tree gives.
  bool is_sound() const;
  void load_centres(const Tdataset& training_data);

 private:
  // Calls visit(place) for every node. It may give the node its children.
  template <class Tvisit>
  void traverse(Tvisit visit) const;
  // The cell numbers of a node's slots, if `count` leaf slots come before it. Adds its own to `count`.
  std::vector<int> number_slots(unsigned place, unsigned& count) const;
  void place_children(unsigned place);

  std::vector<Tvoronoi_by_tree_node> nodes = std::vector<Tvoronoi_by_tree_node>(1);
};

}  // namespace nimbar
