// make_music SCORE OUT: writes the tune as an XM module, the same bytes every time.
#include <cstdio>
#include <exception>
#include <fstream>

#include "song.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_music SCORE OUT\n");
    return 2;
  }
  try {
    std::vector<std::uint8_t> bytes = WriteModule(ReadScore(argv[1]));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "make_music: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_music: %s\n", e.what());
    return 1;
  }
  return 0;
}
