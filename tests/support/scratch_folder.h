/*
 * Gives a test its own folder on disk, with whole-file reads and writes, for as long as the object
 * lives.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace nimbar::test {

// A new temporary folder, removed with all that is in it.
class Tscratch_folder {
 public:
  Tscratch_folder() : folder(std::filesystem::temp_directory_path() / "nimbar-XXXXXX") {
    // mkdtemp() writes the unique name over the X's in place.
    if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot make " + folder);
  }
  ~Tscratch_folder() { std::filesystem::remove_all(folder); }
  Tscratch_folder(const Tscratch_folder&) = delete;

  std::string path(const std::string& name = "") const { return folder + "/" + name; }

  // Returns the path of the file.
  std::string write(const std::string& name, const std::string& content) const {
    // The temporary stream closes at the semicolon, so the content is written out before the path
    // is returned.
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }

  // A file that cannot be opened reads as an empty string.
  std::string read(const std::string& name) const {
    std::ostringstream content;
    content << std::ifstream(path(name), std::ios::binary).rdbuf();
    return content.str();
  }

 private:
  std::string folder;
};

}  // namespace nimbar::test
