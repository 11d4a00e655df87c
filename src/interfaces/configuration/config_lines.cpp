// How keys become options. An option has one or more forms, and the first one that applies is written. In a form,
//
//     $KEY          is the value of the key. The form ends before the first of these that is absent, and does not apply
//                   at all if that is its first.
//     $KEY=text     is the value of the key, or the text if the key is absent.
//
// Every other word stands for itself.

#include <sstream>
#include <vector>

#include "cross_validation/working_set_control.h"
#include "foundation/console.h"
#include "foundation/lasting.h"
#include "interfaces/configuration/config.h"

namespace nimbar {

namespace {

using Tforms = std::vector<std::string>;

// The order matters: of an option that is given twice, the parser keeps the later.
const std::vector<Tforms>& train_options = lasting(new std::vector<Tforms>{
    {"-r $RANDOM_SEED"},
    {"-s $CLIPPING"},
    {"-W $WS_TYPE"},
    {"-i $INIT"},
    {"-S $SVM_TYPE"},
    {formatted("-W %u $BOOT_STRAP", BOOT_STRAP)},
    {formatted("-P %u $RANDOM_CHUNK_SIZE", RANDOM_CHUNK_BY_SIZE)},
    {formatted("-P %u $RANDOM_CHUNK_NUMBER", RANDOM_CHUNK_BY_NUMBER)},
    {"-P $VORONOI"},
    {"-f $FOLDS_KIND $FOLDS"},
    {"-g [ $GAMMAS ]", "-g $GAMMA_STEPS $MIN_GAMMA $MAX_GAMMA", "-g 10 0.2 5.0"},
    {"-l [ $LAMBDAS ] 0", "-l [ $C_VALUES ] 1", "-l $LAMBDA_STEPS $MIN_LAMBDA $MAX_LAMBDA", "-l 10 0.001 0.01"},
    {"-a $ADAPTIVE_SEARCH $MAX_LAMBDA_INCREASES $MAX_NUMBER_OF_WORSE_GAMMAS"},
    {"-w [ $WEIGHTS ]", "-w $MIN_WEIGHT=0.01 $MAX_WEIGHT=5.0 $WEIGHT_STEPS $GEO_WEIGHTS $NPL_SWAP",
     "-w $MIN_WEIGHT=0.01 $MAX_WEIGHT", "-w $MIN_WEIGHT"},
    {"-L $LOSS_TYPE"},
    {"-k $KERNEL"},
    {"-i $SOLVER_INIT"},
    {"-d $DISPLAY"},
    {"-T $THREADS"},
    {"-GPU $GPUS"},
});

const std::vector<Tforms>& select_options = lasting(new std::vector<Tforms>{
    {"-R $RETRAIN_METHOD"},
    {"-N $NPL_CLASS $NPL_CONSTRAINT"},
    {"-W $WEIGHT_NUMBER"},
    {"-d $DISPLAY"},
});

const std::vector<Tforms>& test_options = lasting(new std::vector<Tforms>{
    {"-L $LOSS_TYPE"},
    {"-o $DISPLAY_ROC_STYLE"},
    {"-v $VOTE_TYPE", "-v $VOTE_METHOD $VOTE_SCENARIO $NPL_CLASS"},
    {"-d $DISPLAY"},
    {"-T $THREADS"},
    {"-GPU $GPUS"},
});

// The words of the form, each after a blank. Empty if the form does not apply.
std::string filled_in(const std::string& form, const Tconfig& config) {
  std::istringstream words(form);
  std::string text;
  bool applies = false;
  for (std::string word; words >> word;) {
    if (!word.starts_with('$')) {
      text += " " + word;
    } else if (const size_t equals = word.find('='); equals != std::string::npos) {
      text += ' ';
      text += config.get(word.substr(1, equals - 1), word.substr(equals + 1));
    } else {
      const std::string piece = config.getPrefixed(word.substr(1), " ");
      if (piece.empty()) return applies ? text : "";
      text += piece;
      applies = true;
    }
  }
  return text;
}

std::string first_that_applies(const Tforms& forms, const Tconfig& config) {
  for (const std::string& form : forms)
    if (std::string text = filled_in(form, config); !text.empty()) return text;
  return "";
}

std::string line_of(const std::vector<Tforms>& options, const Tconfig& config) {
  std::string line;
  for (const Tforms& forms : options) line += first_that_applies(forms, config);
  return line;
}

}  // namespace

std::string Tconfig::config_line(int stage) const {
  switch (stage) {
    case STAGE_GRID_DEFAULTS:
      return default_grid_options;
    case STAGE_TRAIN:
      return line_of(train_options, *this);
    case STAGE_SELECT:
      return line_of(select_options, *this);
    case STAGE_TEST:
      return line_of(test_options, *this);
    default:
      return "";
  }
}

}  // namespace nimbar
