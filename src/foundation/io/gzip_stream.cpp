/*
 * Gives callers a read-only FILE* over the output of a `gzip -cd` child process. stdio reaches the
 * child through the function table, whose entries cast the cookie back to the object that holds
 * the file and the process. That object counts the bytes it has handed out, which answers position
 * queries, and it goes back to the start only by running a new child.
 */
#include "foundation/io/gzip_stream.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

namespace nimbar {

namespace {

class Tdecompression {
 public:
  explicit Tdecompression(Tdescriptor compressed_file) : file(std::move(compressed_file)) {}

  bool start() {
    position = 0;
    return gzip.start({"gzip", "-cd"}, file);
  }

  ssize_t read(std::span<char> buffer) {
    const ssize_t count = gzip.read(buffer);
    if (count > 0) position += count;
    return count;
  }

  bool seek(off64_t& offset, int origin) {
    // After 4096 bytes, seeking to 4096 or asking for the position succeeds without a move, while
    // seeking to 100 fails. At position 0 a rewind counts as staying, so no second child is
    // started.
    const bool stays = (origin == SEEK_CUR && offset == 0) || (origin == SEEK_SET && offset == position);
    if (!stays && !(origin == SEEK_SET && offset == 0 && restart())) return false;
    offset = position;
    return true;
  }

 private:
  // The child shares the file's offset, so it must be gone before that is set back.
  bool restart() {
    gzip.finish();
    return lseek(file.get(), 0, SEEK_SET) == 0 && start();
  }

  Tdescriptor file;
  Tfilter_process gzip;
  off64_t position = 0;
};

constexpr cookie_io_functions_t stream_functions = {
    .read =
        [](void* cookie, char* buffer, std::size_t size) {
          return static_cast<Tdecompression*>(cookie)->read({buffer, size});
        },
    .write = nullptr,
    .seek =
        [](void* cookie, off64_t* offset, int origin) {
          if (static_cast<Tdecompression*>(cookie)->seek(*offset, origin)) return 0;
          errno = ESPIPE;
          return -1;
        },
    .close =
        [](void* cookie) {
          delete static_cast<Tdecompression*>(cookie);
          return 0;
        }};

}  // namespace

bool may_be_compressed(const Tdescriptor& file) {
  constexpr char gzip_mark = 0x1f;
  char first_byte = 0;
  // pread leaves the file's offset alone, so a child started later still begins at the first byte.
  // A file that cannot be read this way, such as a pipe, may be compressed; an empty one leaves
  // the zero byte and is not.
  return pread(file.get(), &first_byte, 1, 0) < 0 || first_byte == gzip_mark;
}

FILE* open_gzip_stream(Tdescriptor file) {
  auto decompression = std::make_unique<Tdecompression>(std::move(file));
  FILE* fp = decompression->start() ? fopencookie(decompression.get(), "r", stream_functions) : nullptr;
  // From here the stream's close function deletes the object. If the start or fopencookie fails,
  // the unique_ptr still does.
  if (fp != nullptr) static_cast<void>(decompression.release());
  return fp;
}

}  // namespace nimbar
