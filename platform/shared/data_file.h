// Reading one of the game's data files whole, with the file system's reason
// when it cannot be read, and telling a file that failed. Shared by the
// picture loader and the music layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace data_file {

// Reads the regular file at path into bytes (possibly empty). False, with the
// reason in wrong, when it is missing, a directory, not a regular file (a FIFO
// or a device must not be read at all), larger than maxBytes, or unreadable.
bool Read(const char* path, std::uintmax_t maxBytes, std::vector<std::uint8_t>* bytes, std::string* wrong);

// A file that failed to load, and why.
struct Failure {
  std::string path;
  std::string reason;
};

// The one stderr line for a data file that failed: "VARDOMINE: cannot load
// <what> <path>: <reason>". The music layer says it alone, since a tune fails
// only once play has begun.
void SayCannotLoad(const char* what, const char* path, const char* reason);

// Called by a loader whose file failed: that stderr line, "VARDOMINE: cannot
// load <what> <path>: <reason>", and the file kept for a player who cannot
// see stderr (the SDL back end's TellFailedFiles shows what is kept).
void TellFailure(const char* what, const char* path, const std::string& reason);

// The failures told since the last call, oldest first, and forgotten. At most
// kKeptFailures are kept; more are on stderr only, and counted in *untold.
constexpr int kKeptFailures = 8;
std::vector<Failure> TakeFailures(int* untold);

}  // namespace data_file
