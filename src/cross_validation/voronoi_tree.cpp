/*
 * Keeps a tree of covers in a vector of nodes, numbers its leaf slots, routes samples down to
 * them, and writes and reads the tree. Numbering, radii, the soundness check and the record share
 * one traversal, so their results match by the order of visits alone. Once a tree has grown, its
 * cells must be numbered before cell_of_sample can name them; once it is read, its centres must be
 * loaded before distances can be measured.
 */
#include "cross_validation/voronoi_tree.h"

#include <algorithm>
#include <type_traits>

#include "foundation/console.h"

namespace nimbar {

namespace {

constexpr unsigned no_child = Tvoronoi_by_tree_node::no_child;

}  // namespace

// The node keeps its own children, since places in another tree mean nothing here. The braces
// follow the order in which the fields are declared.
void Tvoronoi_by_tree_node::copy(const Tvoronoi_by_tree_node* source) {
  *this = {source->cover, source->cover_dataset, source->squared_radii, source->cell_numbers, children};
}

template <class Tvisit>
void Tvoronoi_tree::traverse(Tvisit visit) const {
  std::vector<unsigned> waiting{root};
  while (!waiting.empty()) {
    const unsigned place = waiting.back();
    waiting.pop_back();
    visit(place);
    // The children are looked up after the visit, since a reader adds them during it and the
    // vector may have moved by then.
    for (const unsigned child : nodes[place].children)
      if (child != no_child) waiting.push_back(child);
  }
}

unsigned Tvoronoi_tree::add_child(unsigned parent, unsigned slot) {
  nodes.emplace_back();
  // The parent is looked up after the vector has grown, for growth may move it. The new place is
  // at least 1, so it cannot be mistaken for no_child.
  return nodes[parent].children[slot] = nodes.size() - 1;
}

unsigned Tvoronoi_tree::determine_cell_numbers() {
  unsigned count = 0;
  traverse([&](unsigned place) { nodes[place].cell_numbers = number_slots(place, count); });
  flush_info(1, "\nTree segementation results in %d cells.", count);
  return count;
}

// With children 0, 5, 0 and a count of 3, the numbers are 3, -1, 4 and the count becomes 5.
std::vector<int> Tvoronoi_tree::number_slots(unsigned place, unsigned& count) const {
  std::vector<int> numbers;
  for (const unsigned child : nodes[place].children)
    numbers.push_back(child == no_child ? static_cast<int>(count++) : -1);
  return numbers;
}

// The leaf slots are met in the order in which number_slots counts them, so entry c is the squared
// radius of cell c.
std::vector<double> Tvoronoi_tree::squared_radii_of_cells() const {
  std::vector<double> radii;
  traverse([&](unsigned place) {
    const Tvoronoi_by_tree_node& current = nodes[place];
    for (unsigned slot = 0; slot < current.children.size(); slot++)
      if (current.children[slot] == no_child) radii.push_back(current.squared_radii[slot]);
  });
  return radii;
}

unsigned Tvoronoi_tree::cell_of_sample(const Tsample& sample) const {
  for (const Tvoronoi_by_tree_node* current = &nodes[root];;) {
    const unsigned slot = current->cover_dataset.get_index_of_closest_sample(sample);
    if (current->children[slot] == no_child) return current->cell_numbers[slot];
    current = &nodes[current->children[slot]];
  }
}

// Children are compared as places, so two trees of the same shape differ if their nodes were added
// in another order.
bool Tvoronoi_tree::has_same_centres_as(const Tvoronoi_tree& other) const {
  return std::ranges::equal(nodes, other.nodes, [](const Tvoronoi_by_tree_node& a, const Tvoronoi_by_tree_node& b) {
    return a.cover == b.cover && a.children == b.children;
  });
}

template <class Self, class Visit>
void Tvoronoi_tree::visit_record(Self& self, Visit visit) {
  // Reading starts from a lone empty root. Each node read gets places for its children at once, so
  // that the traversal goes on to them; no count of nodes is needed.
  if constexpr (!std::is_const_v<Self>) self.clear();
  self.traverse([&](unsigned place) {
    visit(self.nodes[place]);
    if constexpr (!std::is_const_v<Self>) self.place_children(place);
  });
}

// For the tasks, which hold the trees.
template void Tvoronoi_tree::visit_record(Tvoronoi_tree&, Trecord_reader);

void Tvoronoi_tree::place_children(unsigned place) {
  // Goes by index and holds no reference, since add_child may move the nodes.
  for (unsigned slot = 0; slot < nodes[place].children.size(); slot++)
    if (nodes[place].children[slot] == Tvoronoi_by_tree_node::unplaced_child) add_child(place, slot);
}

void Tvoronoi_tree::write_to_file(FILE* fp) const { visit_record(*this, Trecord_writer{fp}); }

void Tvoronoi_tree::read_from_file(FILE* fp) { Trecord_reader{fp}(*this); }

bool Tvoronoi_tree::is_sound() const {
  bool sound = true;
  unsigned count = 0;
  traverse([&](unsigned place) {
    const Tvoronoi_by_tree_node& current = nodes[place];
    const std::size_t slots = current.children.size();
    // The numbers are counted afresh and compared with the stored ones. After a failure the count
    // stops, which no longer matters, as the result stays false.
    sound = sound && (slots > 0 || place == root) && current.cover.size() == slots &&
            current.squared_radii.size() == slots && current.cell_numbers == number_slots(place, count) &&
            std::ranges::all_of(current.squared_radii, is_squared_distance);
  });
  return sound;
}

void Tvoronoi_tree::load_centres(const Tdataset& training_data) {
  for (Tvoronoi_by_tree_node& current : nodes)
    current.cover_dataset = Tsample_blocks(training_data.subset(current.cover));
}

}  // namespace nimbar
