// The background is painted by a list of steps, each drawn over the ones
// before it, so the file reads from the far sky to the near ground:
//
//   size W H
//   gradient Y0 Y1 TOP BOTTOM [STEPS]   rows Y0..Y1; STEPS bands joined by ordered dither
//   calm X0 Y0 X1 Y1                    no stars inside (where text is drawn)
//   stars SEED COUNT X0 Y0 X1 Y1        fixed-seed stars, dim to bright, a few twinkles
//   glow X Y RADIUS COLOUR STRENGTH     soft light falling off from a point
//   moon X Y RADIUS LIGHT SHADE         full disc, darker towards its rim
//   mare DX DY RADIUS COLOUR            dark patch, relative to the moon centre; patches merge
//   crater DX DY RADIUS                 pit with a lit lower-right rim
//   hills FILL RIM BASE (AMP PERIOD PHASE)...  silhouette from a sum of waves
//   rect X Y W H COLOUR
//   speckle X Y W H COLOUR PERCENT SEED  scattered pixels for texture
//   palette ... end                     letters for the grids below
//   grid X Y ... end                    pixel grid, '.' leaves the picture alone
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

#include "reader.h"
#include "sources.h"

namespace {

const double kPi = 3.14159265358979323846;

// Small fixed generator so the stars stand where they stood on every machine.
struct Lcg {
  std::uint32_t state;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

Rgba Mix(Rgba a, Rgba b, double t) {
  auto lerp = [t](int x, int y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
  return Rgba{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), 255};
}

const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Rect {
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct Moon {
  int x = 0, y = 0, r = 0;
  Rgba light, shade;
  // r*r + r rounds the disc: no single pixels sticking out at its four sides.
  bool Holds(int px, int py) const { return (px - x) * (px - x) + (py - y) * (py - y) <= r * r + r; }
};

}  // namespace

Image BuildScene(const std::string& path) {
  SourceReader r(path);
  Image img;
  std::vector<Rect> calm;
  std::map<char, Rgba> palette;
  Moon moon;
  std::string text;
  auto colour = [&r](std::istringstream& in) {
    std::string word;
    if (!(in >> word)) r.Fail("a colour is missing");
    return ParseColor(word);
  };
  auto put = [&img](int x, int y, Rgba c) {
    if (img.Inside(x, y)) img.At(x, y) = c;
  };
  while (r.Next(text)) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    if (word != "size" && img.width == 0) r.Fail("the scene starts with its size");
    if (word == "size") {
      int w = 0, h = 0;
      if (!(in >> w >> h) || w <= 0 || h <= 0) r.Fail("size needs a width and a height");
      img = Image(w, h);
      for (Rgba& p : img.pixels) p = Rgba{0, 0, 0, 255};
    } else if (word == "gradient") {
      int y0 = 0, y1 = 0, steps = 0;
      if (!(in >> y0 >> y1)) r.Fail("gradient needs two rows");
      Rgba top = colour(in), bottom = colour(in);
      in >> steps;
      for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < img.width; ++x) {
          double t = y1 == y0 ? 0.0 : double(y - y0) / (y1 - y0);
          if (steps > 1) {
            // Bands with a dithered seam read as pixel art, not as a photo.
            double band = t * (steps - 1);
            double base = std::floor(band);
            double frac = band - base;
            if (frac * 16.0 > kBayer[y & 3][x & 3] + 0.5) base += 1.0;
            t = base / (steps - 1);
          }
          put(x, y, Mix(top, bottom, t));
        }
    } else if (word == "calm") {
      Rect c{};
      if (!(in >> c.x0 >> c.y0 >> c.x1 >> c.y1)) r.Fail("calm needs a rectangle");
      calm.push_back(c);
    } else if (word == "stars") {
      unsigned seed = 0;
      int count = 0;
      Rect area{};
      if (!(in >> seed >> count >> area.x0 >> area.y0 >> area.x1 >> area.y1)) r.Fail("stars needs seed, count, area");
      Lcg lcg{seed};
      for (int i = 0; i < count; ++i) {
        int x = area.x0 + lcg.Below(area.x1 - area.x0 + 1);
        int y = area.y0 + lcg.Below(area.y1 - area.y0 + 1);
        int kind = lcg.Below(100);
        int tint = lcg.Below(3);
        bool quiet = false;
        for (const Rect& c : calm) quiet = quiet || c.Holds(x, y);
        if (quiet) continue;
        const Rgba tints[3] = {{255, 250, 235, 255}, {215, 228, 255, 255}, {255, 236, 200, 255}};
        Rgba sky = img.At(x, y);
        // Stars fade towards the horizon glow.
        double fade = 1.0 - 0.6 * double(y - area.y0) / (area.y1 - area.y0 + 1);
        Rgba bright = Mix(sky, tints[tint], fade);
        Rgba dim = Mix(sky, tints[tint], 0.45 * fade);
        if (kind < 62) {
          put(x, y, dim);
        } else if (kind < 88) {
          put(x, y, bright);
        } else if (kind < 97) {
          put(x, y, bright);
          for (int d = -1; d <= 1; d += 2) {
            if (img.Inside(x + d, y)) put(x + d, y, Mix(img.At(x + d, y), tints[tint], 0.35 * fade));
            if (img.Inside(x, y + d)) put(x, y + d, Mix(img.At(x, y + d), tints[tint], 0.35 * fade));
          }
        } else {
          put(x, y, Rgba{255, 255, 255, 255});
          for (int d = 1; d <= 2; ++d) {
            double k = d == 1 ? 0.7 : 0.3;
            for (int s = -1; s <= 1; s += 2) {
              if (img.Inside(x + s * d, y)) put(x + s * d, y, Mix(img.At(x + s * d, y), tints[tint], k));
              if (img.Inside(x, y + s * d)) put(x, y + s * d, Mix(img.At(x, y + s * d), tints[tint], k));
            }
          }
        }
      }
    } else if (word == "glow") {
      int gx = 0, gy = 0, radius = 0;
      double strength = 0;
      if (!(in >> gx >> gy >> radius)) r.Fail("glow needs a centre and a radius");
      Rgba c = colour(in);
      in >> strength;
      for (int y = gy - radius; y <= gy + radius; ++y)
        for (int x = gx - radius; x <= gx + radius; ++x) {
          if (!img.Inside(x, y)) continue;
          double d = std::sqrt(double((x - gx) * (x - gx) + (y - gy) * (y - gy))) / radius;
          if (d >= 1.0) continue;
          double k = strength * (1.0 - d) * (1.0 - d);
          put(x, y, Mix(img.At(x, y), c, k));
        }
    } else if (word == "moon") {
      if (!(in >> moon.x >> moon.y >> moon.r)) r.Fail("moon needs a centre and a radius");
      moon.light = colour(in);
      moon.shade = colour(in);
      for (int y = moon.y - moon.r; y <= moon.y + moon.r; ++y)
        for (int x = moon.x - moon.r; x <= moon.x + moon.r; ++x) {
          if (!moon.Holds(x, y)) continue;
          // Light comes from the upper left; the far rim falls off in two steps.
          double dx = double(x - moon.x) / moon.r, dy = double(y - moon.y) / moon.r;
          double rim = std::sqrt(dx * dx + dy * dy);
          double side = (dx + dy) * 0.5;
          double t = 0.0;
          if (rim > 0.80 && side > 0.15)
            t = 0.55;
          else if (rim > 0.62 && side > 0.30)
            t = 0.3;
          if (rim > 0.93) t = std::max(t, 0.4);
          put(x, y, Mix(moon.light, moon.shade, t));
        }
    } else if (word == "mare") {
      int dx = 0, dy = 0, radius = 0;
      if (!(in >> dx >> dy >> radius)) r.Fail("mare needs an offset and a radius");
      Rgba c = colour(in);
      for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x) {
          int px = moon.x + dx + x, py = moon.y + dy + y;
          double d = std::sqrt(double(x * x + y * y)) / radius;
          if (d > 1.0 || !moon.Holds(px, py) || !img.Inside(px, py)) continue;
          // Patches overlap into one irregular sea; the rim shading stays where it is darker.
          Rgba here = img.At(px, py);
          put(px, py, Rgba{std::min(here.r, c.r), std::min(here.g, c.g), std::min(here.b, c.b), 255});
        }
    } else if (word == "crater") {
      int dx = 0, dy = 0, radius = 0;
      if (!(in >> dx >> dy >> radius)) r.Fail("crater needs an offset and a radius");
      int cx = moon.x + dx, cy = moon.y + dy;
      for (int y = -radius - 1; y <= radius + 1; ++y)
        for (int x = -radius - 1; x <= radius + 1; ++x) {
          int px = cx + x, py = cy + y;
          if (!moon.Holds(px, py) || !img.Inside(px, py)) continue;
          int d2 = x * x + y * y;
          if (d2 <= radius * radius + radius) {
            put(px, py, Mix(img.At(px, py), moon.shade, 0.5));
          } else if (d2 <= (radius + 1) * (radius + 1) + radius && x + y > 0) {
            put(px, py, Mix(img.At(px, py), Rgba{255, 255, 250, 255}, 0.7));
          }
        }
    } else if (word == "hills") {
      Rgba fill = colour(in), rim = colour(in);
      double base = 0;
      if (!(in >> base)) r.Fail("hills need a base row");
      std::vector<double> waves;
      for (double v; in >> v;) waves.push_back(v);
      if (waves.size() % 3) r.Fail("each wave is an amplitude, a period and a phase");
      for (int x = 0; x < img.width; ++x) {
        double top = base;
        for (size_t i = 0; i < waves.size(); i += 3)
          top -= waves[i] * std::sin(2.0 * kPi * x / waves[i + 1] + waves[i + 2]);
        int y0 = static_cast<int>(std::lround(top));
        for (int y = std::max(0, y0); y < img.height; ++y) put(x, y, y == y0 ? rim : fill);
      }
    } else if (word == "rect") {
      int x = 0, y = 0, w = 0, h = 0;
      if (!(in >> x >> y >> w >> h)) r.Fail("rect needs x y w h");
      Rgba c = colour(in);
      for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) put(px, py, c);
    } else if (word == "speckle") {
      int x = 0, y = 0, w = 0, h = 0, percent = 0;
      unsigned seed = 0;
      if (!(in >> x >> y >> w >> h)) r.Fail("speckle needs x y w h");
      Rgba c = colour(in);
      if (!(in >> percent >> seed)) r.Fail("speckle needs a percentage and a seed");
      Lcg lcg{seed};
      for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px)
          if (lcg.Below(100) < percent) put(px, py, c);
    } else if (word == "palette") {
      while (r.Next(text) && text != "end") {
        std::istringstream entry(text);
        std::string letter;
        entry >> letter;
        if (letter.size() != 1) r.Fail("a palette letter is one character");
        palette[letter[0]] = colour(entry);
      }
    } else if (word == "grid") {
      int gx = 0, gy = 0;
      if (!(in >> gx >> gy)) r.Fail("grid needs a corner");
      for (int row = 0; r.Next(text) && text != "end"; ++row)
        for (size_t col = 0; col < text.size(); ++col) {
          char c = text[col];
          if (c == '.') continue;
          auto found = palette.find(c);
          if (found == palette.end()) r.Fail(std::string("letter '") + c + "' is not in the palette");
          put(gx + static_cast<int>(col), gy + row, found->second);
        }
    } else {
      r.Fail("unknown step " + word);
    }
  }
  if (img.width == 0) throw std::runtime_error(path + ": empty scene");
  return img;
}
