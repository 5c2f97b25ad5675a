// libFuzzer target: any bytes through the picture decoder the game loads its
// pictures with. A picture that decodes must hold exactly its pixels and stay
// within the size limit; nothing may crash, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/shared/pictures.h"
#include "platform/shared/png_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int handle = pictures::LoadPngBytes(data, size, "fuzz input");
  if (handle >= 0) {
    const pictures::Image* image = pictures::Find(handle);
    // Within what the game can use: 4096 pixels a side, 16 MiB of pixels.
    if (image == nullptr || image->width <= 0 || image->height <= 0 || image->width > 4096 || image->height > 4096 ||
        image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) ||
        image->pixels.size() > (std::size_t{16} << 20) / 4) {
      std::abort();
    }
  }
  pictures::ForgetAll();
  return 0;
}
