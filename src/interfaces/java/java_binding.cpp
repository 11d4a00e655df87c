// The native methods of the class orvane.nimbarsvm.SVM, which documents them. Each converts its arguments, calls a flat
// function and converts the result. They keep no state, raise no Java exception and leave the locale alone.

#include <jni.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/data/dataset.h"
#include "interfaces/flat/guard.h"
#include "interfaces/flat/result_block.h"
#include "interfaces/java/java_values.h"
#include "interfaces/nimbar_svm.h"

using namespace nimbar;

// The whole block with its two leading numbers, or null if it has no rows.
extern "C" jdoubleArray prepareMatrix(JNIEnv* env, const double* block) {
  // A block without rows holds nothing to convert, so it is answered before the turn is taken.
  if (block == nullptr || block[0] == 0.0) return nullptr;
  return guarded(__func__, nullptr, [&] {
    // A block of 3 rows and 2 columns has 2 + 3 * 2 = 8 doubles. The length comes from the block
    // itself, so its first two numbers must match what was allocated.
    const std::size_t length = 2 + static_cast<std::size_t>(block[0]) * static_cast<std::size_t>(block[1]);
    return java_array(required(env, "the JNI environment"), std::span(block, length));
  });
}

namespace {

// Both stay null when the work that should fill them fails, since guarded then returns an empty
// value of this type. The holder is still called, with two nulls.
struct Tresult_arrays {
  jdoubleArray predictions = nullptr;
  jdoubleArray errors = nullptr;
};

// Calls holder.setValues(predictions, errors), unless the holder has no such method. Finding the method may initialise
// the class of the holder; that and the method are code of the host, so they run after the turn of the call: they may
// call the library, or wait for a thread that does. An exception that the method throws is the host's own, and stays.
void hand_over(JNIEnv* env, jobject holder, const Tresult_arrays& results) {
  // Null stands both for a missing method and for a failed lookup, and in either case the holder
  // is left alone.
  const jmethodID set_values = walled("setResultAndError", nullptr, [&] {
    const jclass type = required(env, "the JNI environment")->GetObjectClass(required(holder, "the result holder"));
    const jmethodID method = env->GetMethodID(type, "setValues", "([D[D)V");
    if (method == nullptr) {
      // A failed lookup leaves a Java exception pending. It must be cleared, because a missing
      // method is tolerated here and few JNI calls are allowed while one is pending.
      env->ExceptionClear();
      flush_info("mid is null");
    }
    return method;
  });
  if (set_values != nullptr) env->CallVoidMethod(holder, set_values, results.predictions, results.errors);
}

// Callers already hold the turn when prepareMatrix asks for it again, so the turn must admit
// nested calls from one thread.
Tresult_arrays arrays_of(JNIEnv* env, const double* predictions, const double* errors) {
  return {prepareMatrix(env, predictions), prepareMatrix(env, errors)};
}

}  // namespace

// The blocks are only read and remain the caller's to free. The arrays are made inside the turn,
// which has ended by the time hand_over calls the holder.
extern "C" void setResultAndError(JNIEnv* env, jobject holder, const double* predictions, const double* errors) {
  hand_over(env, holder, guarded(__func__, {}, [&] { return arrays_of(env, predictions, errors); }));
}

namespace {

// Takes over a text that the library allocated for free(). The owner releases it even if making
// the Java string raises, and a null text gives a null string.
jstring java_string_freeing(JNIEnv* env, char* text) {
  const std::unique_ptr<char, void (*)(void*)> owner(text, std::free);
  return java_string(env, text);
}

// Training and selection share one signature, so either can be passed in. The block is owned here
// and is freed with delete[] once its numbers are in the Java array; a null block from a failed
// call becomes a null array.
jdoubleArray result_of(decltype(nimbar_svm_train) flat_function, JNIEnv* env, jint handle, jobjectArray arguments) {
  Tjava_arguments words(env, arguments);
  const Tresult_block block(flat_function(handle, words.argc(), words.argv()));
  return prepareMatrix(env, block.get());
}

Tsubset_info cover_of(JNIEnv* env, jint cell_size, jint dim, jdoubleArray data) {
  // The size is checked first, so a bad one is refused before the elements of the array are
  // fetched.
  if (cell_size <= 0) flush_exit(ERROR_DATA_MISMATCH, "A cover cannot have cells of size %d.", cell_size);
  const Tjava_doubles values(env, data, "the data");
  // With dim 3, an array of 12 values forms 4 samples. A dim that is not positive, or does not
  // divide the length, raises in divided_by.
  const Tdataset dataset(values.data(), values.divided_by(dim), dim, nullptr);
  std::vector<double> radii;
  // The call demands somewhere to put the radii, but only the centres are passed on.
  Tsubset_info centres = dataset.create_cover_subset_info_by_kNN(cell_size, /*seed=*/1, /*reduce=*/true, radii, 0);
  flush_info("\nsub.size %zu\n", centres.size());
  return centres;
}

// Owns both blocks of a test, so that they are freed even if converting one of them to a Java
// array raises.
struct Ttest_result {
  Tresult_block predictions;
  Tresult_block errors;
};

Ttest_result run_test(JNIEnv* env, jint handle, jobjectArray arguments, jint size, jdoubleArray data,
                      jdoubleArray labels) {
  Tjava_arguments words(env, arguments);
  const Tjava_doubles samples(env, data, "the test data");
  std::optional<Tjava_doubles> known;
  // Labels count only if there is exactly one per sample. With size 5, an array of 5 labels is
  // used, while null or an array of another length makes the test run without labels. The optional
  // is needed because Tjava_doubles refuses a null array.
  if (labels != nullptr && env->GetArrayLength(labels) == size) known.emplace(env, labels, "the labels");

  // A failed test does not write this pointer, so it must start as null for the owner below to
  // have nothing to free.
  double* errors = nullptr;
  // The dimension follows from the sample count: 10 values with size 5 give 2. A size of 0 or less
  // raises in divided_by before the test is called.
  double* predictions = nimbar_svm_test(handle, words.argc(), words.argv(), samples.data(), size,
                                        samples.divided_by(size), known ? known->data() : nullptr, &errors);
  return {Tresult_block(predictions), Tresult_block(errors)};
}

}  // namespace

extern "C" {

jintArray Java_orvane_nimbarsvm_SVM_svm_1cover_1dataset(JNIEnv* env, jobject, jint cell_size, jint dim,
                                                        jdoubleArray data) {
  const char* name = "svm_cover_dataset";
  // A cover that fails is an empty array, and only an array that cannot be made is null.
  return guarded(name, nullptr, [&] {
    return java_array(env, guarded(name, {}, [&] { return cover_of(env, cell_size, dim, data); }));
  });
}

jstring Java_orvane_nimbarsvm_SVM_default_1params(JNIEnv* env, jobject, jint stage, jint solver_type) {
  // This text belongs to the library, so it is copied with java_string and must not be freed.
  return guarded("default_params", nullptr,
                 [&] { return java_string(env, nimbar_svm_default_params(stage, solver_type)); });
}

jint Java_orvane_nimbarsvm_SVM_svm_1init(JNIEnv* env, jobject, jdoubleArray data, jdoubleArray labels) {
  return guarded("svm_init", -1, [&] {
    const Tjava_doubles samples(env, data, "the data");
    const Tjava_doubles known(env, labels, "the labels");
    // The number of labels sets the number of samples: 12 values with 4 labels give dimension 3.
    // Without labels divided_by would raise, so 0 is passed instead and nimbar_svm_init reports
    // that there is no data. A null label array is refused earlier, unlike in the flat function.
    const unsigned dim = known.size() > 0 ? samples.divided_by(known.size()) : 0;
    return nimbar_svm_init(samples.data(), known.size(), dim, known.data());
  });
}

jdoubleArray Java_orvane_nimbarsvm_SVM_svm_1train(JNIEnv* env, jobject, jint handle, jobjectArray arguments) {
  return guarded("svm_train", nullptr, [&] { return result_of(nimbar_svm_train, env, handle, arguments); });
}

jdoubleArray Java_orvane_nimbarsvm_SVM_svm_1select(JNIEnv* env, jobject, jint handle, jobjectArray arguments) {
  return guarded("svm_select", nullptr, [&] { return result_of(nimbar_svm_select, env, handle, arguments); });
}

jobject Java_orvane_nimbarsvm_SVM_svm_1test(JNIEnv* env, jobject, jint handle, jobjectArray arguments, jint size,
                                            jdoubleArray data, jdoubleArray labels, jobject holder) {
  // The argument is evaluated completely before hand_over starts, so the test and the conversion
  // run in the turn and the holder's method runs after it.
  hand_over(env, holder, guarded("svm_test", {}, [&] {
              const Ttest_result result = run_test(env, handle, arguments, size, data, labels);
              return arrays_of(env, result.predictions.get(), result.errors.get());
            }));
  // The holder goes back to Java even after a failure, so callers must look at the arrays it was
  // given to tell whether the test worked.
  return holder;
}

// There is nothing to convert, and nimbar_svm_clean has its own guard.
void Java_orvane_nimbarsvm_SVM_svm_1clean(JNIEnv*, jobject, jint handle) { nimbar_svm_clean(handle); }

void Java_orvane_nimbarsvm_SVM_set_1param(JNIEnv* env, jobject, jint handle, jstring key, jstring value) {
  guarded("set_param", [&] {
    // The temporary strings live until the end of this statement, so both pointers are valid
    // throughout the call.
    nimbar_svm_set_param(handle, text_of(env, key, "a key").c_str(), text_of(env, value, "a value").c_str());
  });
}

jstring Java_orvane_nimbarsvm_SVM_get_1param(JNIEnv* env, jobject, jint handle, jstring key) {
  return guarded("get_param", nullptr, [&] {
    return java_string_freeing(env, nimbar_svm_get_param(handle, text_of(env, key, "a key").c_str()));
  });
}

jstring Java_orvane_nimbarsvm_SVM_get_1config_1line(JNIEnv* env, jobject, jint handle, jint stage) {
  return guarded("get_config_line", nullptr,
                 [&] { return java_string_freeing(env, nimbar_svm_get_config_line(handle, stage)); });
}

jintArray Java_orvane_nimbarsvm_SVM_svm_1get_1cover(JNIEnv* env, jobject, jint handle, jint task) {
  // The task number is passed on unchanged and counts from 1, whereas the sample numbers that come
  // back count from 0.
  return guarded("svm_get_cover", nullptr, [&] { return java_array(env, nimbar_svm_get_cover(handle, task)); });
}

jintArray Java_orvane_nimbarsvm_SVM_svm_1get_1solution_1svs(JNIEnv* env, jobject, jint handle, jint task, jint cell,
                                                            jint fold) {
  return guarded("svm_get_solution_svs", nullptr,
                 [&] { return java_array(env, nimbar_svm_get_solution(handle, task, cell, fold).support_vectors()); });
}

jdoubleArray Java_orvane_nimbarsvm_SVM_svm_1get_1solution_1coeffs(JNIEnv* env, jobject, jint handle, jint task,
                                                                  jint cell, jint fold) {
  return guarded("svm_get_solution_coeffs", nullptr, [&] {
    // The copy needs a name, because the span below points into it until the Java array has been
    // filled.
    const Tsvm_decision_function function = nimbar_svm_get_solution(handle, task, cell, fold);
    // Only the first size() coefficients are passed on. The coefficient member must hold at least
    // that many, as first() does not check.
    return java_array(env, std::span(function.coefficient).first(function.size()));
  });
}

void Java_orvane_nimbarsvm_SVM_svm_1write_1solution(JNIEnv* env, jobject, jint handle, jstring filename) {
  guarded("svm_write_solution",
          [&] { nimbar_svm_write_solution(handle, text_of(env, filename, "a file name").c_str(), 0, nullptr); });
}

jint Java_orvane_nimbarsvm_SVM_svm_1read_1solution(JNIEnv* env, jobject, jint handle, jstring filename) {
  return guarded("svm_read_solution", -1, [&] {
    // Any bytes that another host stored in the file are dropped, since both receiving pointers
    // are null. The result can be a new handle if the given one is 0 or less, so Java must go on
    // with the number returned.
    return nimbar_svm_read_solution(handle, text_of(env, filename, "a file name").c_str(), nullptr, nullptr);
  });
}

}  // extern "C"
