#pragma once

// Settings hold enumerations as plain codes. These tables let a host spell a code by its name.

#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace nimbar {

// Entry i names code i. The closing "_MAX" entry is matched like any other, and so stands for the two codes that have
// no name of their own: the Voronoi tree and the hierarchical kernel with several nodes.
inline constexpr const char* SVM_TYPE_NAMES[] = {"KERNEL_RULE",      "SVM_LS_2D",    "SVM_HINGE_2D",    "SVM_QUANTILE",
                                                 "SVM_EXPECTILE_2D", "SVM_TEMPLATE", "SOLVER_TYPES_MAX"};
inline constexpr const char* LOSS_TYPE_NAMES[] = {
    "CLASSIFICATION_LOSS", "MULTI_CLASS_LOSS", "LEAST_SQUARES_LOSS", "WEIGHTED_LEAST_SQUARES_LOSS",
    "PINBALL_LOSS",        "HINGE_LOSS",       "TEMPLATE_LOSS",      "LOSS_TYPES_MAX"};
inline constexpr const char* VOTE_SCENARIO_NAMES[] = {"VOTE_CLASSIFICATION", "VOTE_REGRESSION", "VOTE_NPL",
                                                      "VOTE_SCENARIOS_MAX"};
inline constexpr const char* KERNEL_TYPE_NAMES[] = {"GAUSS_RBF", "POISSON", "HIERARCHICAL_GAUSS", "KERNEL_TYPES_MAX"};
inline constexpr const char* KERNEL_MEMORY_MODEL_NAMES[] = {"LINE_BY_LINE", "BLOCK", "CACHE", "EMPTY",
                                                            "KERNEL_MEMORY_MODELS_MAX"};
inline constexpr const char* RETRAIN_METHOD_NAMES[] = {"SELECT_ON_ENTIRE_TRAIN_SET", "SELECT_ON_EACH_FOLD",
                                                       "SELECT_METHODS_MAX"};
inline constexpr const char* FOLDS_KIND_NAMES[] = {
    "FROM_FILE", "BLOCKS", "ALTERNATING", "RANDOM", "STRATIFIED", "RANDOM_SUBSET", "FOLD_CREATION_TYPES_MAX"};
inline constexpr const char* PARTITION_KIND_NAMES[] = {
    "NO_PARTITION",    "RANDOM_CHUNK_BY_SIZE", "RANDOM_CHUNK_BY_NUMBER", "VORONOI_BY_RADIUS",
    "VORONOI_BY_SIZE", "OVERLAP_BY_SIZE",      "PARTITION_TYPES_MAX"};
inline constexpr const char* WS_TYPE_NAMES[] = {"FULL_SET", "MULTI_CLASS_ALL_VS_ALL", "MULTI_CLASS_ONE_VS_ALL",
                                                "BOOT_STRAP", "WORKING_SET_SELECTION_TYPES_MAX"};

inline constexpr const char* SCENARIO_NAMES_ARR[] = {"MC", "LS", "NPL", "ROC", "QT", "EX", "BS"};

// The table of each configuration key that has one, and the scenario names. Empty until `init_all_names` has run.
extern std::map<std::string, std::vector<const char*>>& ALL_NAMES;
extern std::vector<std::string>& SCENARIO_NAMES;

void init_all_names();

// The code, as text, of the one name that the text is or begins, in any letter case. Other texts come back unchanged.
std::string parseEnum2(const std::string& text, const std::vector<const char*>& names);
// The same with the table of a configuration key. A key without a table leaves every text unchanged.
std::string parseEnum(const std::string& text, const std::string& key);

// The code, never the name.
template <class Tenumeration>
std::string to_string(const Tenumeration& value) {
  return std::to_string(static_cast<std::underlying_type_t<Tenumeration>>(value));
}

}  // namespace nimbar
