// The game library the game runs on: window, screen, pictures, text, keyboard,
// clock and random numbers. Every operation runs on the game's one thread and
// returns 0 on success and -1 on failure unless its line says otherwise.
//
// The 320x240 screen lives in memory (platform/screen.cpp), so drawing is the
// same, pixel for pixel, in every back end. A back end (SDL2 for the real game,
// the fake for tests) supplies the window, the keys, the clock and presenting;
// the two are swapped at link time.
#pragma once

#include <cstdint>

// Set-up, called by the entry function before InitLibrary.
int SetLogOutput(int on);  // 0: no log file (the layer never writes one)
// The logical screen size; the rate only matters full screen.
int SetScreenMode(int width, int height, int bits, int refreshRate);
int ChangeWindowMode(int windowed);  // 1: windowed
// Client area = screen x factor, truncated; factorY <= 0 takes factorX.
int SetWindowScale(double factorX, double factorY);
int SetWindowTitle(const char* title);  // window caption, UTF-8/ASCII

// Starts the library: opens the fixed-size window centred on the first display
// and seeds RandomUpTo. -1 (with one line on stderr) when it cannot start or a
// window of the same title is already running.
int InitLibrary();
void* GetWindowHandle();  // native window handle, null before InitLibrary
int EndLibrary();         // releases everything; the window closes

// Drawing into the back buffer.
int SetDrawTarget(int target);  // -2: the back buffer (the only target)
int SetScaleFilter(int mode);   // 1: nearest neighbour (sharp pixels), 0: bilinear
int ClearScreen();              // whole back buffer black
int PresentFrame();             // draws the debug text over the frame and shows it
int PumpMessages();             // handles window events: 0, or -1 once the window closed or a quit came

// Pictures. Decoded by content; the path is relative to the working directory.
int LoadImageFile(const char* path);  // handle >= 0, or -1 with one stderr line naming the file and the reason
// Copies the source rectangle 1:1 to (x, y), clipped to the screen. transparent 1
// blends by the image's alpha (an image without alpha skips black pixels);
// mirror 1 reverses it left to right. w or h <= 0 or a bad handle: -1, nothing drawn.
int DrawImageRect(int x, int y, int srcX, int srcY, int w, int h, int image, int transparent, int mirror);

// Text.
std::uint32_t MakeColor(int red, int green, int blue);  // 0xFF000000 + r*65536 + g*256 + b
// The 16-pixel font, weight 600, the line's top left at (x, y).
int DrawTextAt(int x, int y, const char* cp932Text, std::uint32_t color);
int DebugPrint(const char* format, ...)  // appends up to 2,048 bytes to the debug text layer
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
int DebugClear();  // empties the debug text layer

// Keyboard, by DirectInput key code (Esc 0x01, Space 0x39, Up 0xC8, ...).
int ReadKeyboard(char keys[256]);  // 1 held, 0 not, for every key
int IsKeyDown(int keyCode);        // 1 held, 0 not

// Clock and random numbers.
std::int64_t NowMicroseconds();  // monotonic microseconds
// Sleeps about that long, never much longer (well under a millisecond late on
// an idle machine), so a caller that must wake on time sleeps short and reads
// the clock for the rest; at once for 0 or less.
int SleepMicroseconds(std::int64_t microseconds);
int RandomUpTo(int n);  // 0..n: high 32 bits of u*(n+1), u the next MT19937 output
