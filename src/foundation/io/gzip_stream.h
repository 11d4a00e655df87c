#pragma once

#include <cstdio>

#include "foundation/operating_system.h"

namespace nimbar {

// False for text, which is what the library's own writers put under a ".gz" name.
bool may_be_compressed(const Tdescriptor& file);

// A stream of the file's decompressed content, or null if gzip cannot be started. It tells its position and can be
// rewound, but seeks nowhere else. A damaged file sets the stream's error flag once the reading gets there, which for a
// wrong checksum is at the very end. Closing the stream ends the child process.
FILE* open_gzip_stream(Tdescriptor file);

}  // namespace nimbar
