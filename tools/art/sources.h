// Readers for the art sources in assets/src: sprite sheets drawn as pixel
// grids with a named palette, and the background as a list of scene steps.
// Both throw std::runtime_error naming the file and line of a mistake.
#pragma once

#include <string>

#include "image.h"

Image BuildSheet(const std::string& path);
Image BuildScene(const std::string& path);
