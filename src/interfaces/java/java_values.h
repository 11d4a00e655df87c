#pragma once

// Java's strings and arrays on their way into the library and out of it. A null reference, and a virtual machine that
// has run out of memory, raise the library's errors and leave no Java exception pending.

#include <jni.h>

#include <span>
#include <string>
#include <vector>

namespace nimbar {

std::string text_of(JNIEnv* env, jstring text, const char* meaning);

// A String[] as an argument vector.
class Tjava_arguments {
 public:
  Tjava_arguments(JNIEnv* env, jobjectArray arguments);
  Tjava_arguments(const Tjava_arguments&) = delete;
  Tjava_arguments& operator=(const Tjava_arguments&) = delete;

  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return pointers.data(); }

 private:
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

// The elements of a double[], for reading.
class Tjava_doubles {
 public:
  Tjava_doubles(JNIEnv* environment, jdoubleArray doubles, const char* meaning);
  ~Tjava_doubles() { env->ReleaseDoubleArrayElements(array, elements, JNI_ABORT); }
  Tjava_doubles(const Tjava_doubles&) = delete;
  Tjava_doubles& operator=(const Tjava_doubles&) = delete;

  const double* data() const { return elements; }
  jsize size() const { return size_; }
  // The other side of the matrix that they form. Raises unless they fill one with this many rows or columns.
  unsigned divided_by(jint side) const;

 private:
  JNIEnv* env;
  jdoubleArray array;
  jsize size_;
  jdouble* elements;
};

// Null for null.
jstring java_string(JNIEnv* env, const char* text);
jintArray java_array(JNIEnv* env, std::span<const unsigned> values);
jdoubleArray java_array(JNIEnv* env, std::span<const double> values);

}  // namespace nimbar
