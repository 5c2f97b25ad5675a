// Pictures: decoded by content through SDL2_image into 0xAARRGGBB pixels.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/platform.h"
#include "platform/screen.h"

namespace {

std::vector<screen::Image> g_images;

void ReportLoadFailure(const char* path, const char* reason) {
  std::fprintf(stderr, "VARDOMINE: cannot load picture %s: %s\n", path, reason);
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

}  // namespace screen

int LoadImageFile(const char* path) {
  if (path == nullptr) return -1;
  screen::Trace("LoadImageFile(\"%s\")", path);
  SDL_Surface* decoded = IMG_Load(path);
  if (decoded == nullptr) {
    ReportLoadFailure(path, IMG_GetError());
    return -1;
  }
  // A colour key (a paletted picture's transparent entry) counts as alpha too.
  const bool hasAlpha = SDL_ISPIXELFORMAT_ALPHA(decoded->format->format) || SDL_HasColorKey(decoded);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (converted == nullptr) {
    ReportLoadFailure(path, SDL_GetError());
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
