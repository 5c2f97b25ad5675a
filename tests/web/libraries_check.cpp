// Proves that the browser build's libraries link and work under Node: the
// tune through libopenmpt (its length, and a cut-off copy refused by an
// exception that is caught), a picture through libpng and zlib, and SDL's
// clock. Run in assets/ by the web build's CTest.
#include <SDL.h>
#include <png.h>
#include <zlib.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CheckTune(const char* path) {
  const std::vector<char> bytes = ReadFile(path);
  try {
    openmpt::module tune(bytes);
    std::printf("%s: %s, %d channels, %.2f s\n", path, tune.get_metadata("type").c_str(), tune.get_num_channels(),
                tune.get_duration_seconds());
  } catch (const openmpt::exception& e) {
    std::printf("%s: not loaded: %s\n", path, e.what());
    return false;
  }
  // A copy cut off inside its header must be refused by a catchable exception.
  try {
    openmpt::module cut(std::vector<char>(bytes.begin(), bytes.begin() + 40));
    std::printf("%s cut to 40 bytes: loaded, but should not\n", path);
    return false;
  } catch (const openmpt::exception& e) {
    std::printf("%s cut to 40 bytes: refused: %s\n", path, e.what());
  }
  return true;
}

bool CheckPicture(const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::printf("%s: not read: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::printf("%s: not decoded: %s\n", path, image.message);
    return false;
  }
  std::printf("%s: %ux%u, libpng %s, zlib %s\n", path, image.width, image.height, png_get_libpng_ver(nullptr),
              zlibVersion());
  return true;
}

}  // namespace

int main(int, char**) {
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  if (SDL_Init(SDL_INIT_TIMER) != 0) {
    std::printf("SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("SDL %d.%d.%d, libopenmpt %s\n", sdl.major, sdl.minor, sdl.patch,
              openmpt::string::get("library_version").c_str());
  const bool ok = CheckTune("bgm.ptcop") && CheckPicture("back.png");
  SDL_Quit();
  return ok ? 0 : 1;
}
