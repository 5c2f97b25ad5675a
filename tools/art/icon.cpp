// The program's icon, cut from the game's own pictures rather than drawn anew.
//
// From 128 pixels up it is the player looking up at the moon: the sky and
// the moon of the night scene, a strip of its grass, and the looking-up cell
// of the player's sheet, all at whole pixels (256 doubles every pixel).
// Below that a figure of a dozen pixels reads as noise, so the small sizes
// show the moon alone, averaged down from the scene's own pixels, which keeps
// its disc round and its seas visible even at 16.
//
// The moon's place is read from the scene source, so the icon follows it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "icon.h"
#include "reader.h"

namespace {

// The looking-up cell of the player's sheet.
const int kLookUpCellX = 32, kLookUpCellY = 48;
const int kCellW = 32, kCellH = 48;
// Where the scene's grass begins; the figures stand on it.
const int kGroundRow = 208;

struct Point {
  int x = 0, y = 0;
};

Point MoonCentre(const std::string& scenePath) {
  SourceReader r(scenePath);
  std::string text;
  while (r.Next(text)) {
    std::istringstream in(text);
    std::string word;
    Point p;
    if (in >> word && word == "moon") {
      if (!(in >> p.x >> p.y)) r.Fail("moon needs a centre");
      return p;
    }
  }
  throw std::runtime_error(scenePath + ": the scene has no moon");
}

// Copies w x h pixels from (sx, sy) of src to (dx, dy) of dst, mirrored
// left to right when asked; with overAlpha, fully clear pixels leave dst alone.
void Copy(const Image& src, int sx, int sy, int w, int h, Image& dst, int dx, int dy, bool overAlpha,
          bool mirrored = false) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int fromX = sx + (mirrored ? w - 1 - x : x);
      if (!src.Inside(fromX, sy + y)) throw std::runtime_error("icon: a piece lies outside its picture");
      if (!dst.Inside(dx + x, dy + y)) throw std::runtime_error("icon: a piece lies outside the icon");
      const Rgba& p = src.At(fromX, sy + y);
      if (overAlpha && p.a == 0) continue;
      dst.At(dx + x, dy + y) = Rgba{p.r, p.g, p.b, 255};
    }
}

Image Enlarge(const Image& src, int factor) {
  Image out(src.width * factor, src.height * factor);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.At(x, y) = src.At(x / factor, y / factor);
  return out;
}

// Each target pixel is the mean of the source area it covers, parts of
// pixels counted by their share; integer sums keep it the same everywhere.
Image Shrink(const Image& src, int size) {
  const long n = src.width;  // square source
  Image out(size, size);
  for (int ty = 0; ty < size; ++ty)
    for (int tx = 0; tx < size; ++tx) {
      // Target pixel covers source [tx*n, (tx+1)*n) in units of 1/size.
      long sum[3] = {0, 0, 0}, total = 0;
      for (long sy = ty * n / size; sy < n && sy * size < (ty + 1) * n; ++sy) {
        long wy = std::min((sy + 1) * size, (ty + 1) * n) - std::max(sy * size, ty * n);
        for (long sx = tx * n / size; sx < n && sx * size < (tx + 1) * n; ++sx) {
          long wx = std::min((sx + 1) * size, (tx + 1) * n) - std::max(sx * size, tx * n);
          const Rgba& p = src.At(static_cast<int>(sx), static_cast<int>(sy));
          sum[0] += p.r * wx * wy;
          sum[1] += p.g * wx * wy;
          sum[2] += p.b * wx * wy;
          total += wx * wy;
        }
      }
      auto mean = [total](long s) { return static_cast<std::uint8_t>((s + total / 2) / total); };
      out.At(tx, ty) = Rgba{mean(sum[0]), mean(sum[1]), mean(sum[2]), 255};
    }
  return out;
}

// The player looking up at the moon, 128 x 128. The moon is on the upper
// left and the player, facing left as the game mirrors it, on the right:
// the other way round the thin cloud under the moon runs into the player's
// face and reads as breath.
Image Gazer(const Image& back, const Image& player, Point moon) {
  const int size = 128, grass = 16;
  Image icon(size, size);
  const int left = moon.x - 44, top = moon.y - 44;
  Copy(back, left, top, size, size - grass, icon, 0, 0, false);
  Copy(back, left, kGroundRow, size, grass, icon, 0, size - grass, false);
  Copy(player, kLookUpCellX, kLookUpCellY, kCellW, kCellH, icon, size - kCellW - 4, size - grass - kCellH, true, true);
  return icon;
}

// The moon and a ring of its dark sky, so that even averaged down to 16 the
// disc stands clear of the icon's edges; 80 x 80.
Image MoonAlone(const Image& back, Point moon) {
  const int size = 80;
  Image icon(size, size);
  Copy(back, moon.x - size / 2, moon.y - size / 2, size, size, icon, 0, 0, false);
  return icon;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, unsigned long v) {
  Put16(out, static_cast<unsigned>(v & 0xFFFF));
  Put16(out, static_cast<unsigned>(v >> 16));
}

// An .ico of PNG entries, smallest first; Windows reads PNG entries of any
// size, and a width or height of 256 is written as 0.
void WriteIco(const std::string& path, const std::vector<std::pair<int, std::vector<unsigned char>>>& entries) {
  std::vector<unsigned char> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, static_cast<unsigned>(entries.size()));
  unsigned long offset = 6 + 16 * entries.size();
  for (const auto& [size, png] : entries) {
    out.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));
    out.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    Put16(out, 1);     // colour planes
    Put16(out, 32);    // bits a pixel
    Put32(out, png.size());
    Put32(out, offset);
    offset += png.size();
  }
  for (const auto& entry : entries) out.insert(out.end(), entry.second.begin(), entry.second.end());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// The window icon as C source: width, height, then 0xAARRGGBB a pixel.
void WriteWindowIcon(const std::string& path, const Image& icon) {
  std::ofstream out(path);
  out << "// Made by make_art from the icon pictures; do not edit.\n";
  out << "// The window icon, " << icon.width << " x " << icon.height << ", 0xAARRGGBB row by row.\n";
  out << "constexpr int kWindowIconWidth = " << icon.width << ";\n";
  out << "constexpr int kWindowIconHeight = " << icon.height << ";\n";
  out << "constexpr unsigned int kWindowIconPixels[] = {\n";
  char word[16];
  for (size_t i = 0; i < icon.pixels.size(); ++i) {
    const Rgba& p = icon.pixels[i];
    std::snprintf(word, sizeof word, "0x%02x%02x%02x%02x,", p.a, p.r, p.g, p.b);
    out << (i % 8 == 0 ? "    " : " ") << word << (i % 8 == 7 ? "\n" : "");
  }
  out << "};\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

const int kIconSizes[kIconSizeCount] = {16, 24, 32, 48, 64, 128, 256};

std::string IconFileName(int size) { return "vardomine-" + std::to_string(size) + ".png"; }

void WriteIcons(const std::string& sourceDir, const Image& back, const Image& player, const std::string& outDir) {
  std::filesystem::create_directories(outDir);
  const Point moon = MoonCentre(sourceDir + "/back.scene");
  const Image gazer = Gazer(back, player, moon);
  const Image moonAlone = MoonAlone(back, moon);
  std::vector<std::pair<int, std::vector<unsigned char>>> entries;
  for (int size : kIconSizes) {
    Image icon;
    if (size >= gazer.width)
      icon = Enlarge(gazer, size / gazer.width);
    else
      icon = Shrink(moonAlone, size);
    const std::string path = outDir + "/" + IconFileName(size);
    WritePng(path, icon, true);  // opaque, but icon readers expect RGBA
    entries.emplace_back(size, ReadBytes(path));
    if (size == kWindowIconSize) WriteWindowIcon(outDir + "/window_icon.inc", icon);
  }
  WriteIco(outDir + "/vardomine.ico", entries);
}
