/*
 * Copies strings and arrays between Java and C++. Incoming references are checked for null before
 * JNI sees them, and what JNI lends is given back by a deleter or destructor. Outgoing values are
 * copied into new Java objects. Failures become library errors, so callers must run inside walled
 * or guarded.
 */
#include "interfaces/java/java_values.h"

#include <limits>
#include <memory>

#include "foundation/console.h"
#include "interfaces/flat/guard.h"

namespace nimbar {

namespace {

// JNI reports a failed allocation by returning null with an exception pending. The exception is
// cleared before the library's own error is raised.
template <class Tpointer>
Tpointer allocated(JNIEnv* env, Tpointer pointer) {
  if (pointer != nullptr) return pointer;
  env->ExceptionClear();
  flush_exit(ERROR_OUT_OF_MEMORY, "The Java virtual machine has run out of memory.");
}

jsize java_length(std::size_t length) {
  // A Java length is a signed 32-bit number, so 2147483647 elements is the limit.
  if (length > std::numeric_limits<jsize>::max())
    flush_exit(ERROR_OUT_OF_MEMORY, "A Java array cannot hold %zu elements.", length);
  return static_cast<jsize>(length);
}

}  // namespace

std::string text_of(JNIEnv* env, jstring text, const char* meaning) {
  const auto release = [&](const char* characters) { env->ReleaseStringUTFChars(text, characters); };
  // The deleter gives the characters back even if copying them into the string raises.
  const std::unique_ptr<const char, decltype(release)> characters(
      allocated(env, env->GetStringUTFChars(required(text, meaning), nullptr)), release);
  return characters.get();
}

Tjava_arguments::Tjava_arguments(JNIEnv* env, jobjectArray arguments) {
  const jsize count = env->GetArrayLength(required(arguments, "the argument vector"));
  for (jsize i = 0; i < count; i++) {
    const jobject word = env->GetObjectArrayElement(arguments, i);
    words.push_back(text_of(env, static_cast<jstring>(word), "an argument"));
    // Without this, a long vector would pile up one local reference per word until the native
    // method returns.
    env->DeleteLocalRef(word);
  }
  // The pointers are taken only once the vector is complete, since its growth moves the strings
  // and would leave earlier pointers dangling.
  for (std::string& word : words) pointers.push_back(word.data());
}

// The elements are fetched last, so if an earlier step raises there is nothing to release.
Tjava_doubles::Tjava_doubles(JNIEnv* environment, jdoubleArray doubles, const char* meaning)
    : env(environment),
      array(required(doubles, meaning)),
      size_(env->GetArrayLength(array)),
      elements(allocated(env, env->GetDoubleArrayElements(array, nullptr))) {}

unsigned Tjava_doubles::divided_by(jint side) const {
  // With 12 values, a side of 4 gives 3 and a side of 5 raises.
  if (side <= 0 || size_ % side != 0)
    flush_exit(ERROR_DATA_MISMATCH, "An array of %d values is no matrix with a side of %d.", size_, side);
  return size_ / side;
}

jstring java_string(JNIEnv* env, const char* text) {
  return text != nullptr ? allocated(env, env->NewStringUTF(text)) : nullptr;
}

jintArray java_array(JNIEnv* env, std::span<const unsigned> values) {
  const jsize length = java_length(values.size());
  const jintArray array = allocated(env, env->NewIntArray(length));
  // The bits are copied unchanged, so a value above 2147483647 would appear negative in Java.
  if (length > 0) env->SetIntArrayRegion(array, 0, length, reinterpret_cast<const jint*>(values.data()));
  return array;
}

jdoubleArray java_array(JNIEnv* env, std::span<const double> values) {
  const jsize length = java_length(values.size());
  const jdoubleArray array = allocated(env, env->NewDoubleArray(length));
  if (length > 0) env->SetDoubleArrayRegion(array, 0, length, values.data());
  return array;
}

}  // namespace nimbar
