/*
 * Trains from plain C on eight labelled samples, and exits with 0 only if the returned array
 * begins with 2 * 10 * 10 = 200.
 */
#include <nimbar_svm.h>

int main(void) {
  const double samples[] = {0.0, 0.1, 0.2, 0.3, 0.7, 0.8, 0.9, 1.0};
  const double labels[] = {-1, -1, -1, -1, 1, 1, 1, 1};
  char* options[] = {"host", "-d", "0", "-f", "2", "2"};

  const int handle = nimbar_svm_init(samples, 8, 1, labels);
  double* grid = nimbar_svm_train(handle, 6, options);
  const int is_complete = grid != NULL && grid[0] == 2 * 10 * 10;
  nimbar_svm_delete_array(grid);
  nimbar_svm_clean(handle);
  return is_complete ? 0 : 1;
}
