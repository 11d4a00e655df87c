#pragma once

#include <string>

#include "foundation/io/file.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {

// The bytes that write(FILE*) produces.
template <class Twrite>
std::string written_by(Twrite write) {
  const Tscratch_folder folder;
  Tfile file(folder.path("record"), "w");
  write(file.get());
  file.close();
  return folder.read("record");
}

// Runs read(FILE*) on a file with this content.
template <class Tread>
void read_text(const std::string& text, Tread read) {
  const Tscratch_folder folder;
  const Tfile file(folder.write("record", text), "r");
  read(file.get());
}

template <class Trecord>
std::string record_of(const Trecord& record) {
  return written_by([&](FILE* fp) { record.write_to_file(fp); });
}

template <class Trecord>
Trecord record_from(const std::string& text) {
  Trecord record;
  read_text(text, [&](FILE* fp) { record.read_from_file(fp); });
  return record;
}

// Whether read(FILE*) refuses the content as a corrupted file.
template <class Tread>
testing::AssertionResult is_corrupted(const std::string& text, Tread read) {
  return contains(error_of([&] { read_text(text, read); }), "' is corrupted.");
}

}  // namespace nimbar::test
