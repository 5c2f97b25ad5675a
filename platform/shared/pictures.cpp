// The picture table: each decoded picture kept whole, by its handle, and
// surveyed once as it is added so that a draw chooses its row loop up front.
#include "platform/shared/pictures.h"

#include <cstddef>
#include <utility>

namespace {
std::vector<pictures::Image> g_images;  // by handle
}

namespace pictures {

void Survey(Image& image) {
  image.allOpaque = true;
  image.anyBlack = false;
  image.alphaOnOff = true;
  for (const std::uint32_t pixel : image.pixels) {
    const std::uint32_t alpha = pixel >> 24;
    image.allOpaque = image.allOpaque && alpha == 255;
    image.anyBlack = image.anyBlack || (pixel & 0x00FFFFFFu) == 0;
    image.alphaOnOff = image.alphaOnOff && (alpha == 0 || alpha == 255);
  }
}

int Add(Image image) {
  Survey(image);
  g_images.push_back(std::move(image));
  return static_cast<int>(g_images.size()) - 1;
}

const Image* Find(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= g_images.size()) return nullptr;
  return &g_images[static_cast<std::size_t>(handle)];
}

void ForgetAll() { g_images.clear(); }

}  // namespace pictures
