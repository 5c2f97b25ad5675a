// The program's icon at every size a desktop asks for, made from the scene
// and the player's sheet: PNG files, a Windows .ico holding them all, and the
// window icon's pixels as C source for the SDL back end.
#pragma once

#include <string>

#include "image.h"

constexpr int kIconSizeCount = 7;
extern const int kIconSizes[kIconSizeCount];  // 16 to 256, smallest first
constexpr int kWindowIconSize = 64;

// "vardomine-48.png" and so on.
std::string IconFileName(int size);

// Writes every IconFileName, vardomine.ico and window_icon.inc into outDir,
// making the folder if needed. Throws std::runtime_error on failure.
void WriteIcons(const std::string& sourceDir, const Image& back, const Image& player, const std::string& outDir);
