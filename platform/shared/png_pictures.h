// Inside the platform layer: the PNG decoder behind LoadImageFile
// (images.cpp), on bytes in memory, for the fuzz target and the tests that
// feed it files no disk holds.
#pragma once

#include <cstddef>

namespace pictures {

// Decodes a PNG and adds it to the picture table (pictures.h); name stands
// for the file in the stderr line. Handle >= 0, or -1 with one stderr line.
int LoadPngBytes(const void* bytes, std::size_t size, const char* name);

}  // namespace pictures
