// Inside the platform layer: the debug text layer that DebugPrint fills and
// DebugClear empties (text.cpp). A back end's PresentFrame draws it over the
// frame; tests and tools read what it holds.
#pragma once

namespace debug_layer {

void Draw();         // the layer's text over the screen's frame, called by a back end's PresentFrame
const char* Text();  // what the layer holds now

}  // namespace debug_layer
