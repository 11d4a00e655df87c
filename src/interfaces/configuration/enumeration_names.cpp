/*
 * Turns the name of an enumeration code, or the beginning of one, into the code as decimal text.
 * parseEnum fills the shared tables if they are still empty, picks the one of the configuration
 * key and leaves the matching to parseEnum2.
 */
#include "interfaces/configuration/enumeration_names.h"
#include "foundation/lasting.h"

#include <optional>
#include <span>

namespace nimbar {

std::map<std::string, std::vector<const char*>>& ALL_NAMES =
    lasting(new std::map<std::string, std::vector<const char*>>);
std::vector<std::string>& SCENARIO_NAMES = lasting(new std::vector<std::string>);

namespace {

std::vector<const char*> entries_of(std::span<const char* const> table) { return {table.begin(), table.end()}; }

// Not `toupper`, which follows the host's locale and has no capital for 'i' in a Turkish one.
std::string in_capitals(std::string text) {
  for (char& letter : text)
    if (letter >= 'a' && letter <= 'z') letter += 'A' - 'a';
  return text;
}

}  // namespace

void init_all_names() {
  if (!ALL_NAMES.empty()) return;
  SCENARIO_NAMES.assign(std::begin(SCENARIO_NAMES_ARR), std::end(SCENARIO_NAMES_ARR));
  // Assigned last, so that a map with entries, which ends later calls early, means that the
  // scenario names are there too.
  ALL_NAMES = {{"LOSS_TYPE", entries_of(LOSS_TYPE_NAMES)},
               {"SVM_TYPE", entries_of(SVM_TYPE_NAMES)},
               {"VOTE_SCENARIO", entries_of(VOTE_SCENARIO_NAMES)},
               {"KERNEL", entries_of(KERNEL_TYPE_NAMES)},
               {"KERNEL_MEMORY_MODEL", entries_of(KERNEL_MEMORY_MODEL_NAMES)},
               {"RETRAIN_METHOD", entries_of(RETRAIN_METHOD_NAMES)},
               {"FOLDS_KIND", entries_of(FOLDS_KIND_NAMES)},
               {"PARTITION_KIND", entries_of(PARTITION_KIND_NAMES)},
               {"WS_TYPE", entries_of(WS_TYPE_NAMES)}};
}

std::string parseEnum2(const std::string& text, const std::vector<const char*>& names) {
  const std::string wanted = in_capitals(text);
  std::optional<size_t> begun;
  for (size_t code = 0; code < names.size(); code++) {
    const std::string name = in_capitals(names[code]);
    // "random" gives "3" in the FOLDS_KIND table, although RANDOM_SUBSET begins with it too.
    if (name == wanted) return std::to_string(code);
    if (!name.starts_with(wanted)) continue;
    // Two names begin this way, so the text is ambiguous: "voronoi" fits codes 3 and 4 of
    // PARTITION_KIND and comes back as it is.
    if (begun) return text;
    begun = code;
  }
  // Plain codes such as "3" begin no name and so pass through here.
  return begun ? std::to_string(*begun) : text;
}

std::string parseEnum(const std::string& text, const std::string& key) {
  init_all_names();
  const auto table = ALL_NAMES.find(key);
  return table == ALL_NAMES.end() ? text : parseEnum2(text, table->second);
}

}  // namespace nimbar
