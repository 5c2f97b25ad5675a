// Pictures: PNG, JPEG or BMP, told apart by content and decoded through
// SDL2_image into 0xAARRGGBB pixels.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/screen.h"

namespace {

std::vector<screen::Image> g_images;

void ReportLoadFailure(const char* path, const char* reason) {
  std::fprintf(stderr, "VARDOMINE: cannot load picture %s: %s\n", path, reason);
}

// A picture's header may claim any size, and a decoder asks for the whole
// surface before it reads one pixel: a 100-byte file saying 100000x100000
// would take 40 GB. SDL's allocator is watched while a picture decodes and
// refuses any single block larger than the biggest picture we accept.
constexpr int kMaxPictureSide = 8192;
constexpr std::size_t kMaxDecodeBlock =
    static_cast<std::size_t>(kMaxPictureSide) * static_cast<std::size_t>(kMaxPictureSide) * 4;

SDL_malloc_func g_nextMalloc = nullptr;
SDL_calloc_func g_nextCalloc = nullptr;
SDL_realloc_func g_nextRealloc = nullptr;
SDL_free_func g_nextFree = nullptr;
// Per thread: the mixer's thread may allocate while the game thread decodes.
thread_local bool t_decoding = false;
thread_local bool t_refused = false;

bool Refuse(std::size_t size) {
  if (!t_decoding || size <= kMaxDecodeBlock) return false;
  t_refused = true;
  return true;
}

void* WatchedMalloc(std::size_t size) { return Refuse(size) ? nullptr : g_nextMalloc(size); }
void* WatchedCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > kMaxDecodeBlock / size && Refuse(kMaxDecodeBlock + 1)) return nullptr;
  return g_nextCalloc(count, size);
}
void* WatchedRealloc(void* block, std::size_t size) { return Refuse(size) ? nullptr : g_nextRealloc(block, size); }
void WatchedFree(void* block) { g_nextFree(block); }

// The watch forwards to the allocator SDL already had, so blocks from before
// and after it mix freely. It goes in before main, while no SDL thread runs.
struct AllocatorWatch {
  AllocatorWatch() {
    SDL_GetMemoryFunctions(&g_nextMalloc, &g_nextCalloc, &g_nextRealloc, &g_nextFree);
    SDL_SetMemoryFunctions(WatchedMalloc, WatchedCalloc, WatchedRealloc, WatchedFree);
  }
};
const AllocatorWatch g_allocatorWatch;

// A decoder's own library may complain on stderr before it gives up (libpng
// does, a second line for one bad file). While a picture decodes, stderr goes
// to a scratch file in memory instead (a pipe could fill up and stall the
// decoder), and what was said is folded into our one line.
class StderrCatch {
 public:
  StderrCatch() {
    static const int scratch = memfd_create("vardomine-decoder-stderr", MFD_CLOEXEC);
    if (scratch < 0) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0) return;
    fd_ = scratch;
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0 || dup2(fd_, STDERR_FILENO) < 0) Restore();
  }
  ~StderrCatch() { Restore(); }

  // What was said, on one line; empty when nothing was.
  std::string Said() {
    Restore();
    std::string said;
    if (fd_ < 0) return said;
    char buffer[256];
    const ssize_t got = pread(fd_, buffer, sizeof buffer, 0);
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n' || c == '\r') {
        if (!said.empty() && said.back() != ' ') said += "; ";
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        said += c;
      }
    }
    while (!said.empty() && (said.back() == ' ' || said.back() == ';')) said.pop_back();
    return said;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  int fd_ = -1;
};

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

// A PNG is walked chunk by chunk before it goes to the decoder: SDL_image's
// reader does not stop libpng at the end of the data, so a chunk that claims
// to run past it makes libpng skip through nothing for ever. The header's size
// is checked here too, to say it plainly. Leaves source where it was; false and
// the reason when the PNG is not whole or too large.
bool CheckPngLayout(SDL_RWops* source, std::string* wrong) {
  const Sint64 start = SDL_RWtell(source);
  const Sint64 size = SDL_RWsize(source);
  Sint64 at = start + 8;  // the signature, already seen by IMG_isPNG
  bool whole = false;
  bool first = true;
  while (!whole) {
    std::uint8_t header[8 + 13];
    const std::size_t wanted = first ? sizeof header : 8;
    if (at + static_cast<Sint64>(wanted) > size || SDL_RWseek(source, at, RW_SEEK_SET) < 0 ||
        SDL_RWread(source, header, 1, wanted) != wanted) {
      *wrong = "truncated (the PNG ends before its last chunk)";
      break;
    }
    const std::uint32_t length = BigEndian32(header);
    if (length > 0x7FFFFFFFu || at + 12 + static_cast<Sint64>(length) > size) {
      *wrong = "truncated (a PNG chunk runs past the end of the file)";
      break;
    }
    if (first) {
      const std::uint32_t width = BigEndian32(header + 8);
      const std::uint32_t height = BigEndian32(header + 12);
      if (std::memcmp(header + 4, "IHDR", 4) != 0 || length != 13) {
        *wrong = "not a valid PNG (it does not begin with its header chunk)";
        break;
      }
      if (width > static_cast<std::uint32_t>(kMaxPictureSide) || height > static_cast<std::uint32_t>(kMaxPictureSide)) {
        *wrong = std::to_string(width) + "x" + std::to_string(height) + " pixels, larger than the limit of " +
                 std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide);
        break;
      }
      first = false;
    }
    whole = std::memcmp(header + 4, "IEND", 4) == 0;
    at += 12 + static_cast<Sint64>(length);
  }
  SDL_RWseek(source, start, RW_SEEK_SET);
  return whole;
}

// Decodes from source (closed here) and adds the picture; -1 with one stderr line on failure.
int DecodeImage(SDL_RWops* source, const char* name) {
  // Only the formats a game ships its pictures in are read. SDL_image knows
  // many more, and the fuzzer found its rarer loaders wanting: an SVG that
  // leaks, an XCF that hands back a picture with no rows after filling
  // hundreds of megabytes.
  SDL_Surface* (*decoder)(SDL_RWops*) = nullptr;
  std::string wrong = "not a PNG, JPEG or BMP picture";
  if (IMG_isPNG(source)) {
    if (CheckPngLayout(source, &wrong)) decoder = IMG_LoadPNG_RW;
  } else if (IMG_isJPG(source)) {
    decoder = IMG_LoadJPG_RW;
  } else if (IMG_isBMP(source)) {
    decoder = IMG_LoadBMP_RW;
  }
  if (decoder == nullptr) {
    SDL_RWclose(source);
    ReportLoadFailure(name, wrong.c_str());
    return -1;
  }
  StderrCatch caught;
  t_decoding = true;
  t_refused = false;
  SDL_Surface* decoded = decoder(source);
  t_decoding = false;
  SDL_RWclose(source);
  const std::string said = caught.Said();  // a warning about a picture that decoded is dropped
  if (decoded == nullptr) {
    std::string reason = t_refused ? "too large (the limit is 8192x8192 pixels)" : IMG_GetError();
    if (!said.empty()) reason += " (" + said + ")";
    ReportLoadFailure(name, reason.c_str());
    return -1;
  }
  if (decoded->w <= 0 || decoded->h <= 0 || decoded->w > kMaxPictureSide || decoded->h > kMaxPictureSide) {
    // A long thin strip fits the block limit but not the picture limit; a
    // decoder may also hand back a picture with no pixels at all.
    const std::string size = std::to_string(decoded->w) + "x" + std::to_string(decoded->h) + " pixels";
    const bool empty = decoded->w <= 0 || decoded->h <= 0;
    SDL_FreeSurface(decoded);
    ReportLoadFailure(name, (empty ? "an empty picture, " + size : size + ", larger than the limit of 8192x8192").c_str());
    return -1;
  }
  // A colour key (a paletted picture's transparent entry) counts as alpha too.
  const bool hasAlpha = SDL_ISPIXELFORMAT_ALPHA(decoded->format->format) || SDL_HasColorKey(decoded);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (converted == nullptr) {
    ReportLoadFailure(name, SDL_GetError());
    return -1;
  }

  screen::Image image;
  image.width = converted->w;
  image.height = converted->h;
  image.hasAlpha = hasAlpha;
  image.pixels.resize(static_cast<std::size_t>(converted->w) * static_cast<std::size_t>(converted->h));
  for (int row = 0; row < converted->h; ++row) {
    const auto* source = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(converted->pixels) +
                                                                static_cast<std::size_t>(row) * converted->pitch);
    std::copy(source, source + converted->w, image.pixels.begin() + static_cast<std::ptrdiff_t>(row) * converted->w);
  }
  SDL_FreeSurface(converted);
  // Without alpha every pixel is opaque, whatever the converter left in the top byte.
  if (!image.hasAlpha) {
    for (std::uint32_t& pixel : image.pixels) pixel |= 0xFF000000u;
  }
  return screen::AddImage(std::move(image));
}

}  // namespace

namespace screen {

int AddImage(Image image) {
  g_images.push_back(std::move(image));
  return static_cast<int>(g_images.size()) - 1;
}

const Image* FindImage(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= g_images.size()) return nullptr;
  return &g_images[static_cast<std::size_t>(handle)];
}

void ForgetImages() { g_images.clear(); }

int LoadImageBytes(const void* bytes, std::size_t size, const char* name) {
  if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
    ReportLoadFailure(name, "no picture in an empty or oversized buffer");
    return -1;
  }
  SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  if (source == nullptr) {
    ReportLoadFailure(name, SDL_GetError());
    return -1;
  }
  return DecodeImage(source, name);
}

}  // namespace screen

int LoadImageFile(const char* path) {
  if (path == nullptr) return -1;
  screen::Trace("LoadImageFile(\"%s\")", path);
  // The file system's reason says more than the decoder's "unsupported format";
  // and a FIFO or a device under a picture's name must not be read at all.
  struct stat info {};
  if (stat(path, &info) != 0) {
    ReportLoadFailure(path, std::strerror(errno));
    return -1;
  }
  if (S_ISDIR(info.st_mode)) {
    ReportLoadFailure(path, std::strerror(EISDIR));
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    ReportLoadFailure(path, "not a regular file");
    return -1;
  }
  if (info.st_size == 0) {
    ReportLoadFailure(path, "the file is empty");
    return -1;
  }
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    ReportLoadFailure(path, std::strerror(errno));
    return -1;
  }
  SDL_RWops* source = SDL_RWFromFP(file, SDL_TRUE);
  if (source == nullptr) {
    std::fclose(file);
    ReportLoadFailure(path, SDL_GetError());
    return -1;
  }
  return DecodeImage(source, path);
}
