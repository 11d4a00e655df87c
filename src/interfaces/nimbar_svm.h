#pragma once

// The interface of libnimbarsvm, for C++17 or later and, up to the last section, for C.
//
// A model lives behind a handle, a positive int. Its usual life is
//
//     init, set_param, train, select, test, write_solution, clean
//
// Calls may come from any number of threads at once. They take turns, even those on different handles, in the order in
// which they come: a call waits for those that came before it. Training, selection and testing start threads of their
// own, which have ended when the call returns. A process that is forked while a call runs or waits cannot call the
// library, for its calls would wait for ever; it may end and unload the library, which then leaves what the calls
// share to the end of the process.
//
// A thread that is cancelled inside a call, or while it waits for its turn, finishes the call: the cancel acts at its
// next cancellation point after the call has returned. A process may end while its threads call: the call that runs
// goes on, and the others wait, until the process has gone.
//
// No exception leaves these functions. One that fails prints the reason on standard output, at every display level, and
// returns the failure value that is named with it. A pointer must not be null unless its description allows it, and
// none is kept beyond the call. Numbers in texts and files have a decimal point in every locale, and the caller's
// floating-point mode neither matters nor changes.
//
// Samples are rows of `dim` coordinates, one row after the other. Training and testing fail on values that are not
// finite, and where a result would overflow.
//
// A block is an array of 2 + rows * columns doubles: the number of rows, the number of columns, then row after row.
// Without rows it is two zeros. Blocks belong to the caller, who frees them with delete[].
//
// An argument vector is that of a program, and its first word is skipped. docs/options.md describes the options.

#include <stddef.h>

#ifdef __cplusplus
#include <string>
#include <vector>

#include "kernel/records/svm_decision_function.h"
#include "kernel/records/svm_train_val_info.h"

extern "C" {
#else
// The delete[] of C++ under a name that C can call. Link with -lstdc++.
void nimbar_svm_delete_array(void* array) __asm__("_ZdaPv");
#endif

// ---- Handles

// A new handle with a copy of the training data, or -1. Without `labels`, which may be null, the samples have none:
// training on them fails, but a ".sol" file of a regression read for them predicts. The votes of a classification
// count by the labels of the training data, so its file is refused. Handles count up from 1, and none is issued twice.
int nimbar_svm_init(const double* data, unsigned size, unsigned dim, const double* labels);

// Frees the model and the configuration of the handle. Unloading the library frees those that are left.
void nimbar_svm_clean(int handle);

// ---- Configuration
//
// Every handle has keys with text values, from which the library writes option lines. The stages are 1 for training,
// 2 for selection and 3 for testing; 0 gives the options of the default grid, and any other number an empty line.

// A key or value that holds a double quotation mark or a line end is refused, since a solution file could not carry it
// unchanged.
void nimbar_svm_set_param(int handle, const char* key, const char* value);

// The value, for the caller to free(), or null on failure. A key that was absent is entered with an empty value.
char* nimbar_svm_get_param(int handle, const char* key);

// The options that the keys stand for, separated by blanks, for the caller to free(). Null on failure.
char* nimbar_svm_get_config_line(int handle, int stage);

// Options for hosts that use no keys: for classification if the solver type is 2, the hinge solver, and otherwise for
// regression. They do not choose the solver. The text belongs to the library.
const char* nimbar_svm_default_params(int stage, int solver_type);

// ---- Learning

// Divides the data into tasks, cells and folds, and searches the grid on each fold. Returns null on failure, or a block
// with one row per task, cell, fold, gamma, weight and lambda, nested in this order. Its columns are
//
//     0  task, from 0     4  weight of the positive class     8  iterations of the start    12  updates in training
//     1  cell, from 0     5  lambda                           9  iterations of training     13  support vectors
//     2  fold, from 0     6  training error                  10  iterations of validation
//     3  gamma            7  validation error                11  column 8 again
//
// A negative error was not computed, as where an adaptive search has skipped the grid point. A cell without samples
// has no rows: it is not trained.
//
// A training that succeeds discards the decision functions and the training run that the handle had. One that fails,
// at whatever point and for whatever reason, leaves them as they were, and so do a selection and a test that fail.
double* nimbar_svm_train(int handle, int argc, char** argv);

// Turns the best grid points of the last training run into decision functions. Returns null on failure, or a block with
// the columns of training and one row per selected point. If the selection is confined to weight number k, the rows of
// task 0 have k in column 0. A further selection appends its tasks to the earlier ones; see docs/scenarios.md.
double* nimbar_svm_select(int handle, int argc, char** argv);

// Predicts the samples. Returns a block with one row per sample and one column per task. Where the tasks are those of a
// multi-class problem or a bootstrap, their combined prediction comes first, in a column of its own.
//
// `*errors` receives a block with one row per column of predictions: the test error, the error on the positive samples
// and the error on the negative samples. Without `labels`, which may be null, this block has no rows.
//
// On failure the result is null, and `*errors` is not written.
double* nimbar_svm_test(int handle, int argc, char** argv, const double* test_data, unsigned test_size, unsigned dim,
                        const double* labels, double** errors);

// ---- Solution files
//
// The name ends in ".fsol" for a file that includes the training samples with their labels, and in ".sol" for one that
// does not. Samples without labels can only go with a ".sol" file. An ".fsol" file holds every coordinate of every
// sample, three bytes for each 0, so that 40 samples of dimension 1,000,000 take 120 MB however sparse they are. For
// such data write a ".sol" file, and keep the data to read it back.

// Stores the decision functions, the configuration and `length` bytes of the caller's `data`, which may be null. After
// a failure, which only shows in its message, an earlier file of that name is as it was. An empty name writes nothing.
void nimbar_svm_write_solution(int handle, const char* filename, size_t length, const unsigned char* data);

// Restores a model and its configuration into the handle, which for a ".sol" file must hold the same training data as
// the one that was stored. With a handle of 0 or less, a new one is made from an ".fsol" file. A name with a further
// ".gz" is read through gzip.
//
// `*length` and `*data` receive the caller's bytes: an array to free with delete[], or null if there are none. Both
// pointers may be null. Some changes to a file look like the edits of a host, and the format cannot tell them apart:
// where the bytes hold a blank before a line end, a host that cuts such blanks gives other bytes back, and a length
// raised by one takes the line end after the bytes as one more. A file cut exactly where the configuration begins reads
// as one that a selection wrote, which restores no bytes and leaves the configuration of the handle as it is.
//
// Returns the handle, or -1 on failure, which changes nothing.
int nimbar_svm_read_solution(int handle, const char* filename, size_t* length, char** data);

// ---- For C++ only

#ifdef __cplusplus
// As setting the key "SCENARIO" does. The numbers 0 to 6 stand for MC, LS, NPL, ROC, QT, EX and BS.
void nimbar_svm_set_scenario(int handle, int scenario, std::string parameter);
}

// Here tasks, cells and folds count from 1, and samples from 0.

// The numbers of the samples at the centres of the task's cells. Empty on failure.
std::vector<unsigned> nimbar_svm_get_cover(int handle, unsigned task);

// A copy of a decision function. On failure it has no support vectors, and its errors are -1. Its own members
// report errors by throwing a std::string.
nimbar::Tsvm_decision_function nimbar_svm_get_solution(int handle, unsigned task, unsigned cell, unsigned fold);

// A row as training and selection return it. Empty on failure.
std::vector<double> convertValInfo(int task, int cell, int fold, nimbar::Tsvm_train_val_info info);

// The block of these rows. Null if their lengths differ.
double* convertMatrixToArray(std::vector<std::vector<double>> rows);
#endif
