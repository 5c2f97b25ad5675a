// Makes the broken and the unusual data files that a player's folder may hold
// in place of the game's own, from the game's good files:
//
//   make_corpus <assets dir> <output dir>
//
// writes <output dir>/<file name>/<kind> for each of back.png, chara.png,
// chara2.png and bgm.ptcop. What cannot be a file's content (a missing file, a
// directory, a file without read permission) is set up by the test itself.
// Everything is made the same way every time: no clock, fixed seeds.
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "music/xm_layout.h"
#include "tests/corpus/wave_tone.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "make_corpus: %s\n", what.c_str());
  std::exit(1);
}

Bytes ReadFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) Fail("cannot read " + path);
  Bytes bytes;
  std::uint8_t buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot write " + path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) Fail("cannot write " + path);
  if (std::fclose(file) != 0) Fail("cannot write " + path);
}

void WriteText(const std::string& path, const char* text) { WriteFile(path, Bytes(text, text + std::strlen(text))); }

// A picture as 8-bit straight RGBA, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint8_t* At(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Picture BlankPicture(int width, int height, std::uint32_t rgba) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) picture.At(x, y)[c] = static_cast<std::uint8_t>(rgba >> (24 - 8 * c));
  return picture;
}

Picture ReadPicture(const std::string& path) {
  SDL_Surface* decoded = IMG_Load(path.c_str());
  if (decoded == nullptr) Fail("cannot decode " + path + ": " + IMG_GetError());
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  if (rgba == nullptr) Fail("cannot convert " + path);
  Picture picture = BlankPicture(rgba->w, rgba->h, 0);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(picture.At(0, y), static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_FreeSurface(rgba);
  return picture;
}

bool HasTransparency(const Picture& picture) {
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
    if (picture.rgba[i] != 255) return true;
  return false;
}

// Fully transparent pixels become black: what the picture would be without alpha.
Picture WithoutAlpha(Picture picture) {
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    if (picture.rgba[i + 3] == 0) picture.rgba[i] = picture.rgba[i + 1] = picture.rgba[i + 2] = 0;
    picture.rgba[i + 3] = 255;
  }
  return picture;
}

Picture Crop(Picture& source, int width, int height) {
  Picture picture = BlankPicture(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::memcpy(picture.At(x, y), source.At(x, y), 4);
  return picture;
}

// The picture at the top-left of a canvas twice its size: every cell the game
// draws from is where it was, so it draws the same.
Picture Enlarged(Picture& source) {
  Picture picture =
      BlankPicture(source.width * 2, source.height * 2, HasTransparency(source) ? 0x00000000u : 0x3050A0FFu);
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) std::memcpy(picture.At(x, y), source.At(x, y), 4);
  return picture;
}

// --- PNG writing, through libpng -------------------------------------------

struct PngLayout {
  int colorType;  // PNG_COLOR_TYPE_*
  int bitDepth;   // 8 or 16
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
};

void WritePngRows(const std::string& path, int width, int height, const PngLayout& layout,
                  std::vector<std::vector<png_byte>>& rows) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) Fail("libpng failed on " + path);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), layout.bitDepth,
               layout.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  if (!layout.paletteAlpha.empty())
    png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
  png_write_info(png, info);
  for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// 8 or 16 bits a channel, RGB when the picture is opaque, RGBA otherwise.
void WriteTrueColourPng(const std::string& path, Picture& picture, int bitDepth, bool alpha) {
  const int channels = alpha ? 4 : 3;
  const int bytesPerSample = bitDepth / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < channels; ++c)
        for (int b = 0; b < bytesPerSample; ++b) row.push_back(picture.At(x, y)[c]);  // v * 257 in 16 bits
  }
  WritePngRows(path, picture.width, picture.height,
               {alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, bitDepth, {}, {}}, rows);
}

std::uint32_t Pack(int r, int g, int b, int a) {
  return static_cast<std::uint32_t>(r) << 24 | static_cast<std::uint32_t>(g) << 16 |
         static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(a);
}

// A palette of the picture's own colours when they fit in 256, otherwise of
// 3-3-2 bits; fully transparent pixels share one entry.
void WritePalettedPng(const std::string& path, Picture& picture) {
  std::map<std::uint32_t, int> exact;
  for (int y = 0; y < picture.height && exact.size() <= 256; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.At(x, y);
      const std::uint32_t key = p[3] == 0 ? 0 : Pack(p[0], p[1], p[2], p[3]);
      exact.emplace(key, 0);
    }
  const bool fits = exact.size() <= 256;
  auto keyOf = [&](const std::uint8_t* p) -> std::uint32_t {
    if (p[3] == 0) return 0;
    if (fits) return Pack(p[0], p[1], p[2], p[3]);
    const int r = p[0] >> 5, g = p[1] >> 5, b = p[2] >> 6;
    return Pack(r * 255 / 7, g * 255 / 7, b * 255 / 3, 255);
  };
  std::map<std::uint32_t, int> index;
  PngLayout layout{PNG_COLOR_TYPE_PALETTE, 8, {}, {}};
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t key = keyOf(picture.At(x, y));
      auto found = index.find(key);
      if (found == index.end()) {
        found = index.emplace(key, static_cast<int>(layout.palette.size())).first;
        layout.palette.push_back(
            {static_cast<png_byte>(key >> 24), static_cast<png_byte>(key >> 16), static_cast<png_byte>(key >> 8)});
        layout.paletteAlpha.push_back(static_cast<png_byte>(key));
      }
      rows[static_cast<std::size_t>(y)].push_back(static_cast<png_byte>(found->second));
    }
  // tRNS is only needed up to the last entry that is not opaque.
  while (!layout.paletteAlpha.empty() && layout.paletteAlpha.back() == 255) layout.paletteAlpha.pop_back();
  WritePngRows(path, picture.width, picture.height, layout, rows);
}

// A tiny good PNG whose header then claims 100000x100000 pixels; the CRC is
// fixed up so that only the size is wrong.
void WriteHugeHeaderPng(const std::string& path) {
  Picture dot = BlankPicture(1, 1, 0xFFFFFFFFu);
  WriteTrueColourPng(path, dot, 8, true);
  Bytes bytes = ReadFile(path);
  if (bytes.size() < 33 || std::memcmp(&bytes[12], "IHDR", 4) != 0) Fail("unexpected PNG layout");
  const std::uint32_t side = 100000;
  for (int field = 0; field < 2; ++field)
    for (int b = 0; b < 4; ++b) bytes[16 + field * 4 + b] = static_cast<std::uint8_t>(side >> (24 - 8 * b));
  const uLong crc = crc32(0L, &bytes[12], 17);
  for (int b = 0; b < 4; ++b) bytes[29 + b] = static_cast<std::uint8_t>(crc >> (24 - 8 * b));
  WriteFile(path, bytes);
}

// The good PNG with one byte of its compressed pixels flipped: every chunk is
// whole, but the pixels cannot be read (libpng says why on stderr itself).
Bytes DamagedImageData(Bytes png) {
  const char* idat = "IDAT";
  for (std::size_t at = 8; at + 8 + 24 <= png.size(); ++at) {
    if (std::memcmp(&png[at], idat, 4) == 0) {
      png[at + 4 + 20] ^= 0xFF;
      return png;
    }
  }
  Fail("the picture has no image data to damage");
}

void WriteJpeg(const std::string& path, Picture& picture) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(picture.rgba.data(), picture.width, picture.height, 32,
                                                            picture.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr || IMG_SaveJPG(surface, path.c_str(), 90) != 0) Fail("cannot write JPEG " + path);
  SDL_FreeSurface(surface);
}

// --- Tunes -------------------------------------------------------------------

// The good module with its patterns cut out and its count set to 0; the order
// list and the instruments stay, so the song plays patterns that do not exist.
Bytes WithoutPatterns(const Bytes& module) {
  xm::Layout layout;
  if (!xm::HasSignature(module.data(), module.size()) ||
      xm::ReadLayout(module.data(), module.size(), &layout) != nullptr)
    Fail("the tune is not a whole XM module");
  Bytes cut(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(layout.patternsBegin));
  cut[xm::kPatternCountAt] = cut[xm::kPatternCountAt + 1] = 0;
  cut.insert(cut.end(), module.begin() + static_cast<std::ptrdiff_t>(layout.patternsEnd), module.end());
  return cut;
}

// --- The kinds every file gets ---------------------------------------------------

Bytes RandomBytes(std::uint32_t seed, std::size_t size) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot make " + path);
}

// Whatever may stand under any of the four names.
void WriteCommonKinds(const std::string& dir, const Bytes& good, Picture& jpegSource, std::uint32_t seed) {
  WriteFile(dir + "/empty", {});
  WriteFile(dir + "/truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)));
  WriteText(dir + "/text", "These are the notes of a game, not a picture or a tune.\nNothing to see here.\n");
  WriteFile(dir + "/random", RandomBytes(seed, 4096));
  WriteJpeg(dir + "/jpeg", jpegSource);
}

void WritePictureKinds(const std::string& assets, const std::string& out, const char* name, std::uint32_t seed) {
  const std::string dir = out + "/" + name;
  MakeDirectory(dir);
  const Bytes good = ReadFile(assets + "/" + name);
  Picture picture = ReadPicture(assets + "/" + name);
  Picture opaque = WithoutAlpha(picture);
  WriteCommonKinds(dir, good, opaque, seed);

  Picture dot = BlankPicture(1, 1, 0xE040C0FFu);
  WriteTrueColourPng(dir + "/one_pixel", dot, 8, false);
  // Smaller than one 32x48 cell in both directions.
  Picture small = Crop(picture, 24, 40);
  WriteTrueColourPng(dir + "/smaller_than_cell", small, 8, HasTransparency(small));
  WriteTrueColourPng(dir + "/no_alpha", opaque, 8, false);
  WritePalettedPng(dir + "/paletted", picture);
  WriteTrueColourPng(dir + "/sixteen_bit", picture, 16, HasTransparency(picture));
  Picture larger = Enlarged(picture);
  WriteTrueColourPng(dir + "/larger", larger, 8, HasTransparency(larger));
  WriteHugeHeaderPng(dir + "/huge_header");
  WriteFile(dir + "/damaged_inside", DamagedImageData(good));
}

void WriteTuneKinds(const std::string& assets, const std::string& out, std::uint32_t seed) {
  const std::string dir = out + "/bgm.ptcop";
  MakeDirectory(dir);
  const Bytes good = ReadFile(assets + "/bgm.ptcop");
  Picture picture = WithoutAlpha(ReadPicture(assets + "/back.png"));
  WriteCommonKinds(dir, good, picture, seed);
  WriteFile(dir + "/no_patterns", WithoutPatterns(good));
  WriteFile(dir + "/wave", corpus::WaveTone());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_corpus <assets dir> <output dir>\n");
    return 2;
  }
  const std::string assets = argv[1];
  const std::string out = argv[2];
  MakeDirectory(out);
  WritePictureKinds(assets, out, "back.png", 1);
  WritePictureKinds(assets, out, "chara.png", 2);
  WritePictureKinds(assets, out, "chara2.png", 3);
  WriteTuneKinds(assets, out, 4);
  IMG_Quit();
  return 0;
}
