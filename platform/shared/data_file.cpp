/*
 * Reads a data file whole and keeps a record of files that failed to load. Read first checks with
 * std::filesystem that the path is a regular file no larger than the limit, then reads it with
 * stdio. TellFailure prints each failure to stderr and keeps up to kKeptFailures of them until
 * TakeFailures hands them over and clears the list.
 */
#include "platform/shared/data_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace data_file {

namespace {

// Filled by TellFailure and emptied by TakeFailures; g_untold counts failures past the cap since
// the last take.
std::vector<Failure> g_failures;
int g_untold = 0;

}  // namespace

void SayCannotLoad(const char* what, const char* path, const char* reason) {
  std::fprintf(stderr, "VARDOMINE: cannot load %s %s: %s\n", what, path, reason);
}

void TellFailure(const char* what, const char* path, const std::string& reason) {
  SayCannotLoad(what, path, reason.c_str());
  if (g_failures.size() < static_cast<std::size_t>(kKeptFailures)) {
    g_failures.push_back({path, reason});
  } else {
    ++g_untold;
  }
}

std::vector<Failure> TakeFailures(int* untold) {
  if (untold != nullptr) *untold = g_untold;
  g_untold = 0;
  std::vector<Failure> taken;
  // The swap leaves g_failures empty, so the cap starts afresh after each take.
  taken.swap(g_failures);
  return taken;
}

bool Read(const char* path, std::uintmax_t maxBytes, std::vector<std::uint8_t>* bytes, std::string* wrong) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    *wrong = error.message();
    return false;
  }
  if (fs::is_directory(status)) {
    *wrong = std::make_error_code(std::errc::is_a_directory).message();
    return false;
  }
  if (!fs::is_regular_file(status)) {
    *wrong = "not a regular file";
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) {
    *wrong = error.message();
    return false;
  }
  if (size > maxBytes) {
    *wrong = "too large (the limit is " + std::to_string(maxBytes >> 20) + " MiB)";
    return false;
  }
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    *wrong = std::strerror(errno);
    return false;
  }
  bytes->resize(static_cast<std::size_t>(size));
  // A zero-byte file skips fread, since an empty vector's data() need not point anywhere.
  const std::size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), file);
  // Only a stream error fails the read; a short read without one is kept, cut to what arrived.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    *wrong = "read error";
    return false;
  }
  bytes->resize(got);  // the file may have shrunk since its size was asked
  return true;
}

}  // namespace data_file
