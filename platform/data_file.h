// Reading one of the game's data files whole, with the file system's reason
// when it cannot be read. Shared by the picture loader and the music layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace data_file {

// Reads the regular file at path into bytes (possibly empty). False, with the
// reason in wrong, when it is missing, a directory, not a regular file (a FIFO
// or a device must not be read at all), larger than maxBytes, or unreadable.
bool Read(const char* path, std::uintmax_t maxBytes, std::vector<std::uint8_t>* bytes, std::string* wrong);

}  // namespace data_file
