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
    if (image == nullptr || image->width <= 0 || image->height <= 0 || image->width > 8192 || image->height > 8192 ||
        image->pixels.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height)) {
      std::abort();
    }
  }
  pictures::ForgetAll();
  return 0;
}
