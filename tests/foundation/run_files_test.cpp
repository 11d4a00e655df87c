/*
 * Checks that check_run_files finds two names that lead to one file, whether an input meets an
 * output or two outputs meet. A scratch folder with links and copies provides the names, and the
 * error texts are compared in full. The check has to leave the files as they are.
 */
#include "foundation/io/run_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {

namespace {

namespace fs = std::filesystem;

std::string as_input_and_output(const std::string& name) {
  return "File '" + name + "' is named for an input and an output of one run.";
}

std::string as_two_outputs(const std::string& name) {
  return "File '" + name + "' is named for two outputs of one run.";
}

// In the folder: data.csv, a hard link and a copy of it, the folder dir holding x.log, and links to all three. The
// names new.log and new.sol lead to no file yet.
TEST(RunFileNames, LeadToOneFileByTheirTextTheirLinksOrTheirInode) {
  const Tscratch_folder folder;
  const auto at = [&](const std::string& name) { return folder.path(name); };
  folder.write("data.csv", "1, 0\n");
  folder.write("copy.csv", "1, 0\n");
  fs::create_hard_link(at("data.csv"), at("hard.csv"));
  fs::create_directory(at("dir"));
  folder.write("dir/x.log", "old\n");
  fs::create_symlink("data.csv", at("link.csv"));
  fs::create_symlink("dir", at("linked_dir"));
  // The target new.sol does not exist, so this link has to be followed by its text; there is no
  // inode to compare.
  fs::create_symlink("new.sol", at("dangling.sol"));

  struct Tcase {
    const char* first;
    const char* second;
    bool is_one_file;
  };
  // The pairs cover equal text, a path through "..", symbolic links to a file and to its folder,
  // and a hard link, which can be told from a copy by its inode but not by its content. In three
  // of the matching pairs the file does not exist yet.
  const Tcase cases[] = {
      {"data.csv", "data.csv", true},
      {"data.csv", "dir/../data.csv", true},
      {"data.csv", "link.csv", true},
      {"dir/x.log", "linked_dir/x.log", true},
      {"data.csv", "hard.csv", true},
      {"new.log", "dir/../new.log", true},
      {"dir/new.log", "linked_dir/new.log", true},
      {"new.sol", "dangling.sol", true},
      {"data.csv", "copy.csv", false},
      {"dir/x.log", "x.log", false},
      {"new.log", "new.sol", false},
  };
  for (const auto& [first_name, second, is_one_file] : cases) {
    SCOPED_TRACE(std::string(first_name) + " and " + second);
    // A lambda may not capture a structured binding.
    const std::string first = first_name, output = at(second);
    // The message names the output as it was passed, not the path that its links lead to.
    EXPECT_EQ(error_of([&] { check_run_files({.inputs = {at(first)}, .outputs = {output}}); }),
              is_one_file ? as_input_and_output(output) : no_error);
    EXPECT_EQ(error_of([&] {
                check_run_files({.outputs = {at(first), output}});
              }),
              is_one_file ? as_two_outputs(output) : no_error);
  }
  // Had the check opened its outputs for writing, the new files would exist by now and x.log would
  // be empty.
  EXPECT_FALSE(fs::exists(at("new.log")) || fs::exists(at("new.sol")));
  EXPECT_EQ(folder.read("dir/x.log"), "old\n");
}

TEST(RunFileNames, ThatAreNoFilesOfTheRunPass) {
  // An empty name and /dev/null may appear as input and as both outputs at once, since neither is
  // a file that the run could overwrite.
  for (const char* name : {"", "/dev/null"})
    EXPECT_EQ(error_of([&] { check_run_files({.inputs = {name}, .outputs = {name, name}}); }), no_error) << name;
}

}  // namespace

}  // namespace nimbar::test
