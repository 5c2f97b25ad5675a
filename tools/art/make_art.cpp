// make_art SOURCE_DIR OUT_DIR: paints back.png, chara.png and chara2.png from
// the readable sources, and the icons cut from them into OUT_DIR/icons, the
// same bytes every time.
#include <cstdio>
#include <exception>
#include <string>

#include "icon.h"
#include "sources.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_art SOURCE_DIR OUT_DIR\n");
    return 2;
  }
  const std::string src = argv[1], out = argv[2];
  try {
    const Image back = BuildScene(src + "/back.scene");
    const Image player = BuildSheet(src + "/chara.sheet");
    WritePng(out + "/back.png", back, false);
    WritePng(out + "/chara.png", player, true);
    WritePng(out + "/chara2.png", BuildSheet(src + "/chara2.sheet"), true);
    WriteIcons(src, back, player, out + "/icons");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
