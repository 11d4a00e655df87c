#pragma once

#include <map>
#include <string>

#include "prediction/svm_manager.h"
#include "samples.h"

namespace nimbar::bench {

using Tkeys = std::map<std::string, std::string>;

// A host on the flat functions. Unless a key says otherwise, it works with one thread.
class Tmodel {
 public:
  Tmodel(const Tsamples& training, const char* scenario, const Tkeys& keys);
  ~Tmodel();
  Tmodel(const Tmodel&) = delete;
  Tmodel& operator=(const Tmodel&) = delete;

  void train() const;
  void train_and_select() const;
  // Returns the test error.
  double test(const Tsamples& samples, unsigned threads) const;

  // For what the flat functions do not tell.
  const Tsvm_manager& inside() const;

 private:
  int handle;
};

}  // namespace nimbar::bench
