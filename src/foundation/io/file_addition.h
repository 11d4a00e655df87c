#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>

#include "foundation/io/temporary_file.h"
#include "foundation/operating_system.h"

namespace nimbar {

// An addition to the end of a regular file, which need not exist yet. It is made in memory and written to the file in
// place, in one piece: the file keeps its inode, its links, its owner and its attributes, and those who read it as it
// grows see the addition arrive. Others may write to the file meanwhile. Runs of the library take turns on it from
// before they write their additions until they can no longer take them back.
class Tfile_addition {
 public:
  explicit Tfile_addition(const std::filesystem::path& filename);  // follows symbolic links
  ~Tfile_addition();
  Tfile_addition(const Tfile_addition&) = delete;
  Tfile_addition& operator=(const Tfile_addition&) = delete;

  const std::filesystem::path& target_path() const { return target; }

  // What stands in the way of the addition, as far as it shows before anything is written.
  Trefusal refusal() const;

  // A stream for the caller to write and close; the addition is what it holds then. Null if memory runs out.
  FILE* open();

  enum class Tturn { taken, busy, refused_by_file, refused_by_folder };
  // Without waiting. A missing file is made, empty, to take turns on.
  Tturn take_turn();
  // For another attempt: a file made for the turn goes again.
  void give_up_turn() noexcept;
  // Once the addition stands, or has been taken back.
  void end_turn() noexcept { file = {}; }

  // Writes the addition at the end of the file and brings it to the disk. False if that fails, and then what was
  // written of it is taken back. Needs the turn.
  bool write();
  // Takes a written addition out again, and the file too if it was made for it, as long as nothing follows the
  // addition: what others have written behind it stays, and then the addition stays too. Needs the turn. A file that
  // may only grow keeps the addition.
  void take_back() noexcept;

 private:
  // Where the addition stands in the file.
  struct Twritten {
    off_t start = 0;
    off_t end = 0;
    bool is_whole = true;  // in one piece, with nothing of others inside
  };

  bool has_room() const;
  void remove_if_made() noexcept;

  std::filesystem::path target;
  char* buffer = nullptr;  // of the stream, as it stood when it was closed
  std::size_t size = 0;
  Tdescriptor file;  // while the turn is held
  bool made_file = false;
  Twritten written;
};

}  // namespace nimbar
