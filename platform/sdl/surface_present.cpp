#include "platform/sdl/surface_present.h"

#include <cstring>
#include <vector>

#include "platform/shared/enlarge.h"

namespace {

// The framebuffer last painted black around the screen. A new one (the
// window changed size, fullscreen on or off) gets its border painted again;
// until then the border is left as it is and only the screen's area is sent.
struct Painted {
  const SDL_Surface* surface = nullptr;
  int width = 0;
  int height = 0;
};
Painted g_painted;

// The screen as it was last enlarged into that framebuffer. A frame enlarges
// and sends only the bands of rows that changed since (in play the walkers'
// and the player's, about a third of the screen, and the time line's while it
// counts); a show with nothing changed is the window asking for its picture
// again (uncovered), and gets the whole area sent from the framebuffer as it
// stands.
struct Shown {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  bool valid = false;  // the framebuffer holds these pixels, enlarged
};
Shown g_shown;

// Rows [first, end) of the screen.
struct Band {
  int first;
  int end;
};
// A few bands at most: the rest of the changes go into the last one.
constexpr int kMostBands = 4;
struct Bands {
  Band band[kMostBands];
  int count;
};

// The bands of rows that differ from those last shown; all the screen when
// nothing was shown at this size.
Bands ChangedBands(const std::uint32_t* pixels, int width, int height) {
  if (!g_shown.valid || g_shown.width != width || g_shown.height != height) {
    g_shown.pixels.resize(static_cast<std::size_t>(width) * height);
    g_shown.width = width;
    g_shown.height = height;
    return Bands{{Band{0, height}}, 1};
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  const auto same = [&](int y) {
    const std::size_t at = static_cast<std::size_t>(y) * width;
    return std::memcmp(pixels + at, g_shown.pixels.data() + at, rowBytes) == 0;
  };
  Bands bands{};
  for (int y = 0; y < height;) {
    if (same(y)) {
      ++y;
      continue;
    }
    int end = y + 1;
    while (end < height && !same(end)) ++end;
    if (bands.count < kMostBands) {
      bands.band[bands.count++] = Band{y, end};
    } else {
      bands.band[kMostBands - 1].end = end;
    }
    y = end;
  }
  return bands;
}

// A band of rows now in the framebuffer, kept for the next frame to compare.
// Row by row: one copy of a whole band would be glibc's rep movsb, which
// callgrind counts byte by byte.
void Remember(const std::uint32_t* pixels, int width, Band band) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  for (int y = band.first; y < band.end; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * width;
    std::memcpy(g_shown.pixels.data() + at, pixels + at, rowBytes);
  }
}

bool IsScreenLayout(Uint32 format) { return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888; }
// The browser's canvas: its framebuffer's bytes go into the canvas as they lie, red first.
bool IsSwappedLayout(Uint32 format) { return format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888; }
bool Takes32BitRgb(Uint32 format) { return IsScreenLayout(format) || IsSwappedLayout(format); }

// SDL's linear stretch takes only a place inside the target.
bool ShowBilinear(const std::uint32_t* pixels, int width, int height, SDL_Surface* target, const SDL_Rect& place) {
  if (place.x < 0 || place.y < 0) return false;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                           width * 4, target->format->format);
  if (source == nullptr) return false;
  const bool shown = SDL_SoftStretchLinear(source, nullptr, target, &place) == 0;
  SDL_FreeSurface(source);
  return shown;
}

}  // namespace

namespace surface_present {

bool Fits(SDL_Window* window) { return Takes32BitRgb(SDL_GetWindowPixelFormat(window)); }

bool Show(SDL_Window* window, const std::uint32_t* pixels, int width, int height, bool bilinear) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return false;
  if (!Takes32BitRgb(surface->format->format)) {
    SDL_SetError("the window's framebuffer is not 32-bit RGB");
    return false;
  }
  const enlarge::Order order =
      IsScreenLayout(surface->format->format) ? enlarge::Order::AsScreen : enlarge::Order::RedBlueSwapped;
  const enlarge::Pixels target{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                               surface->pitch / 4};
  const bool fresh = g_painted.surface != surface || g_painted.width != surface->w || g_painted.height != surface->h;
  if (fresh) {
    enlarge::ClearBorder(width, height, target, 0xFF000000u);
    g_painted = Painted{surface, surface->w, surface->h};
    g_shown.valid = false;
  }
  const enlarge::Place place = enlarge::PlaceIn(width, height, surface->w, surface->h);
  const SDL_Rect area{place.x, place.y, width * place.factor, height * place.factor};
  // SDL's stretch converts no colours: the linear filter only where the layouts match.
  const bool blended =
      bilinear && order == enlarge::Order::AsScreen && ShowBilinear(pixels, width, height, surface, area);
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  SDL_Rect sent[kMostBands];
  int count = 0;
  if (blended) {
    g_shown.valid = false;
  } else {
    const Bands bands = ChangedBands(pixels, width, height);
    for (int i = 0; i < bands.count; ++i) {
      const Band band = bands.band[i];
      enlarge::EnlargeRows(pixels, width, height, target, order, band.first, band.end);
      Remember(pixels, width, band);
      const enlarge::Area rows = enlarge::RowsArea(width, height, target, band.first, band.end);
      const SDL_Rect rect{rows.x, rows.y, rows.width, rows.height};
      if (SDL_IntersectRect(&rect, &whole, &sent[count])) ++count;
    }
    g_shown.valid = true;
  }
  // Nothing changed, or the linear filter: the whole area.
  if (count == 0 && SDL_IntersectRect(&area, &whole, &sent[0])) count = 1;
  if (fresh || count == 0) {
    sent[0] = whole;
    count = 1;
  }
  return SDL_UpdateWindowSurfaceRects(window, sent, count) == 0;
}

void Forget() { g_painted = Painted{}; }

}  // namespace surface_present
