// The committed pictures and tune, checked for what the game relies on: the
// sizes and cells it cuts, figures standing on the ground row, a readable
// corner for the TIME line, and a tune that loads, sounds and loops cleanly.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kAssets = VARDOMINE_ASSETS_DIR;
const int kCellW = 32, kCellH = 48;

struct Picture {
  int width = 0, height = 0;
  bool hasAlpha = false;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, whatever the file's format

  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Loads through SDL2_image, the loader the game uses.
Picture Load(const std::string& name) {
  Picture p;
  SDL_Surface* file = IMG_Load((kAssets + "/" + name).c_str());
  if (!file) {
    ADD_FAILURE() << name << ": " << IMG_GetError();
    return p;
  }
  p.hasAlpha = file->format->Amask != 0;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(file);
  if (!rgba) {
    ADD_FAILURE() << name << ": " << SDL_GetError();
    return p;
  }
  p.width = rgba->w;
  p.height = rgba->h;
  p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    std::copy(row, row + p.width * 4, &p.rgba[static_cast<size_t>(y) * p.width * 4]);
  }
  SDL_FreeSurface(rgba);
  return p;
}

struct Cell {
  int x, y;
};

std::vector<std::uint8_t> CellPixels(const Picture& p, Cell c) {
  std::vector<std::uint8_t> out;
  for (int y = c.y; y < c.y + kCellH; ++y)
    for (int x = c.x; x < c.x + kCellW; ++x) {
      const std::uint8_t* px = p.At(x, y);
      // Fully transparent pixels count as one, whatever colour they hide.
      if (px[3] == 0)
        out.insert(out.end(), {0, 0, 0, 0});
      else
        out.insert(out.end(), px, px + 4);
    }
  return out;
}

int Coverage(const Picture& p, Cell c) {
  int opaque = 0;
  for (int y = c.y; y < c.y + kCellH; ++y)
    for (int x = c.x; x < c.x + kCellW; ++x) opaque += p.At(x, y)[3] != 0;
  return opaque;
}

int LowestOpaqueRow(const Picture& p, Cell c) {
  for (int y = kCellH - 1; y >= 0; --y)
    for (int x = 0; x < kCellW; ++x)
      if (p.At(c.x + x, c.y + y)[3] != 0) return y;
  return -1;
}

double Luma(const std::uint8_t* px) { return 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]; }

struct SheetCase {
  const char* file;
  int minWidth, minHeight;
  std::vector<Cell> walk;   // the four walking frames, in order
  std::vector<Cell> other;  // further cells the game draws
};

const SheetCase kSheets[] = {
    {"chara.png", 128, 96, {{0, 0}, {32, 0}, {64, 0}, {96, 0}}, {{0, 48}, {32, 48}}},
    {"chara2.png", 128, 48, {{0, 0}, {32, 0}, {64, 0}, {96, 0}}, {}},
};

class AssetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
    IMG_Init(IMG_INIT_PNG);
  }
  static void TearDownTestSuite() {
    IMG_Quit();
    SDL_Quit();
  }
};

TEST_F(AssetsTest, SpriteSheetsHaveAlphaAndEveryCellHoldsAFigureOnTheGround) {
  for (const SheetCase& sheet : kSheets) {
    SCOPED_TRACE(sheet.file);
    Picture p = Load(sheet.file);
    EXPECT_TRUE(p.hasAlpha);
    ASSERT_GE(p.width, sheet.minWidth);
    ASSERT_GE(p.height, sheet.minHeight);
    std::vector<Cell> cells = sheet.walk;
    cells.insert(cells.end(), sheet.other.begin(), sheet.other.end());
    for (Cell c : cells) {
      SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
      int covered = Coverage(p, c);
      // A figure, not an empty cell and not a filled box.
      EXPECT_GT(covered, kCellW * kCellH / 10);
      EXPECT_LT(covered, kCellW * kCellH * 6 / 10);
      // The sprite's top is at y 160 and the ground at 208: feet on the cell's last row.
      EXPECT_EQ(LowestOpaqueRow(p, c), kCellH - 1);
    }
  }
}

TEST_F(AssetsTest, WalkFramesDifferFromEachOther) {
  for (const SheetCase& sheet : kSheets) {
    SCOPED_TRACE(sheet.file);
    Picture p = Load(sheet.file);
    ASSERT_GE(p.width, sheet.minWidth);
    for (size_t i = 0; i < sheet.walk.size(); ++i)
      for (size_t j = i + 1; j < sheet.walk.size(); ++j)
        EXPECT_NE(CellPixels(p, sheet.walk[i]), CellPixels(p, sheet.walk[j])) << "frames " << i << " and " << j;
  }
}

// A walk, not a glide: from each step to the next (and from the last back to
// the first) the legs and the hem, the cell's lowest 12 rows, change a lot.
TEST_F(AssetsTest, WalkersLegsSwingFromStepToStep) {
  constexpr int kLegRows = 12;
  constexpr int kMinChanged = 80;  // of 32 x 12; a gliding cycle (a body bob, a swaying hem) changes about 40
  Picture p = Load("chara2.png");
  const std::vector<Cell>& walk = kSheets[1].walk;
  for (size_t i = 0; i < walk.size(); ++i) {
    const Cell a = walk[i];
    const Cell b = walk[(i + 1) % walk.size()];
    int changed = 0;
    for (int y = kCellH - kLegRows; y < kCellH; ++y)
      for (int x = 0; x < kCellW; ++x) changed += std::memcmp(p.At(a.x + x, a.y + y), p.At(b.x + x, b.y + y), 4) != 0;
    EXPECT_GE(changed, kMinChanged) << "steps " << i << " and " << (i + 1) % walk.size();
  }
}

TEST_F(AssetsTest, LookingUpMovesTheHeadAwayFromTheStandingPose) {
  Picture p = Load("chara.png");
  ASSERT_GE(p.height, 96);
  const Cell standing{0, 48}, lookingUp{32, 48};
  EXPECT_NE(CellPixels(p, standing), CellPixels(p, lookingUp));
  // The head moves: the two cells differ in the upper third, where the head is.
  int changed = 0;
  for (int y = 0; y < kCellH / 2; ++y)
    for (int x = 0; x < kCellW; ++x)
      changed += (p.At(standing.x + x, standing.y + y)[3] != 0) != (p.At(lookingUp.x + x, lookingUp.y + y)[3] != 0);
  EXPECT_GT(changed, 20);
}

// Facing left the look-up cell is drawn mirrored and must still look at the
// moon, so the face is turned straight up: the figure's highest point under
// its outline is the skin of the face, not the hat as when standing.
TEST_F(AssetsTest, LookingUpTurnsTheFaceStraightToTheSky) {
  Picture p = Load("chara.png");
  ASSERT_GE(p.height, 96);
  const std::uint8_t outline[3] = {0x1a, 0x15, 0x26}, skin[3] = {0xf8, 0xd6, 0xb8};
  struct Case {
    Cell cell;
    bool skinOnTop;
  };
  for (const Case& c : {Case{{0, 48}, false}, Case{{32, 48}, true}}) {
    const std::uint8_t* highest = nullptr;
    for (int y = 0; y < kCellH && highest == nullptr; ++y)
      for (int x = 0; x < kCellW && highest == nullptr; ++x) {
        const std::uint8_t* pixel = p.At(c.cell.x + x, c.cell.y + y);
        if (pixel[3] != 0 && std::memcmp(pixel, outline, 3) != 0) highest = pixel;
      }
    ASSERT_NE(highest, nullptr) << "cell " << c.cell.x << "," << c.cell.y << " is empty";
    EXPECT_EQ(std::memcmp(highest, skin, 3) == 0, c.skinOnTop)
        << "cell " << c.cell.x << "," << c.cell.y << ": the highest colour is " << int(highest[0]) << ","
        << int(highest[1]) << "," << int(highest[2]);
  }
}

TEST_F(AssetsTest, BackgroundIsAnOpaqueNightWithAMoonAndACalmTimeCorner) {
  Picture p = Load("back.png");
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 240);
  for (size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i], 255) << "pixel " << i / 4;
  // White text is printed over the top-left 160x16: keep it dark there.
  double brightest = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 160; ++x) brightest = std::max(brightest, Luma(p.At(x, y)));
  EXPECT_LT(brightest, 100.0);
  // A large, bright moon high in the sky: a disc of radius 20 or more above y 120.
  int moonlit = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) moonlit += Luma(p.At(x, y)) > 180.0;
  EXPECT_GT(moonlit, 1250);
  // A night: the sky as a whole is dark.
  double sky = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 320; ++x) sky += Luma(p.At(x, y));
  EXPECT_LT(sky / (320 * 160), 80.0);
}

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const int kRate = 44100;

// Renders the tune offline as the game plays it: libopenmpt at 44.1 kHz mono,
// passes times through, the second and later from the module's own restart.
// Where each later pass begins (the order going back) goes into seams, to
// within a block.
std::vector<std::int16_t> Render(int passes, std::vector<size_t>* seams = nullptr) {
  std::vector<char> bytes = ReadFile(kAssets + "/bgm.ptcop");
  std::vector<std::int16_t> pcm;
  std::unique_ptr<openmpt_module, void (*)(openmpt_module*)> tune(
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr),
      openmpt_module_destroy);
  if (!tune) {
    ADD_FAILURE() << "libopenmpt cannot read bgm.ptcop";
    return pcm;
  }
  openmpt_module_set_repeat_count(tune.get(), passes - 1);
  std::int16_t block[16];
  int order = 0;
  // Ten minutes a pass at most, should a pass never end.
  while (pcm.size() < static_cast<size_t>(kRate) * 600 * passes) {
    const std::size_t got = openmpt_module_read_mono(tune.get(), kRate, std::size(block), block);
    if (got == 0) break;
    const int now = openmpt_module_get_current_order(tune.get());
    if (now < order && seams != nullptr) seams->push_back(pcm.size());
    order = now;
    pcm.insert(pcm.end(), block, block + got);
  }
  return pcm;
}

double RmsDbfs(const std::vector<std::int16_t>& pcm, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(pcm[i]) * pcm[i];
  return 10.0 * std::log10(sum / double(to - from) / (32768.0 * 32768.0) + 1e-12);
}

TEST(TuneTest, IsAnXmModuleToLibopenmpt) {
  std::vector<char> bytes = ReadFile(kAssets + "/bgm.ptcop");
  openmpt_module* tune =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(tune, nullptr);
  const char* type = openmpt_module_get_metadata(tune, "type");
  EXPECT_STREQ(type, "xm");
  openmpt_free_string(type);
  openmpt_module_destroy(tune);
}

TEST(TuneTest, OnePassLastsHalfAMinuteAndIsNeitherSilentNorClipped) {
  std::vector<std::int16_t> pcm = Render(1);
  ASSERT_FALSE(pcm.empty());
  double seconds = double(pcm.size()) / kRate;
  EXPECT_GE(seconds, 30.0);
  EXPECT_LE(seconds, 300.0);
  int peak = 0;
  for (std::int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
  EXPECT_LT(peak, 32000);  // headroom below full scale
  EXPECT_GT(RmsDbfs(pcm, 0, pcm.size()), -30.0);
  // No silent stretch: every 4 seconds carries sound.
  const size_t window = static_cast<size_t>(kRate) * 4;
  for (size_t at = 0; at + window <= pcm.size(); at += window)
    EXPECT_GT(RmsDbfs(pcm, at, at + window), -40.0) << "around " << at / kRate << " s";
}

TEST(TuneTest, LoopsBackToItsStartWithoutASeam) {
  std::vector<size_t> seams;
  std::vector<std::int16_t> twice = Render(2, &seams);
  ASSERT_FALSE(seams.empty()) << "the module does not go back to its restart";
  const size_t seam = seams[0], second = static_cast<size_t>(kRate);
  ASSERT_GT(seam, second * 4);
  ASSERT_GT(twice.size(), seam + second * 4);
  // Once the last notes have died away the second pass is the first again, so
  // the seam below is the one a player hears each time.
  int apart = 0;
  for (size_t i = second; i < second * 4; ++i) apart = std::max(apart, std::abs(twice[i] - twice[seam + i]));
  EXPECT_LE(apart, 2);
  // The tune ends on a breath, so the notes that ring on into the restart are quiet.
  const size_t tenth = second / 10;
  EXPECT_LT(RmsDbfs(twice, seam - tenth, seam), -40.0);
  // The breath is short: the quiet around the seam lasts under a second, then the music goes on.
  const size_t step = second / 20;  // 50 ms
  size_t quietBefore = 0, quietAfter = 0;
  while (quietBefore + step <= seam && RmsDbfs(twice, seam - quietBefore - step, seam - quietBefore) < -40.0)
    quietBefore += step;
  while (seam + quietAfter + step <= twice.size() &&
         RmsDbfs(twice, seam + quietAfter, seam + quietAfter + step) < -40.0)
    quietAfter += step;
  EXPECT_LT(double(quietBefore + quietAfter) / kRate, 1.0);
  // No click: no step between neighbouring samples bigger than the music makes anywhere else.
  int biggestStep = 0, seamStep = 0;
  for (size_t i = 1; i < seam; ++i) biggestStep = std::max(biggestStep, std::abs(twice[i] - twice[i - 1]));
  for (size_t i = seam - 256; i < seam + 256; ++i) seamStep = std::max(seamStep, std::abs(twice[i] - twice[i - 1]));
  EXPECT_LE(seamStep, biggestStep);
}

}  // namespace
