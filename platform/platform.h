// The game library the game runs on: window, screen, pictures, text, keyboard,
// clock and random numbers. Every operation runs on the game's one thread and
// returns 0 on success and -1 on failure unless its line says otherwise.
//
// Who supplies what. The 320x240 screen lives in memory, so drawing is the
// same, pixel for pixel, in every back end: the operations marked [shared] are
// platform/shared's, built once (vardomine_shared) and linked by every back
// end. A back end (platform/sdl for the game, platform/fake for tests) supplies
// all the others, and the back ends are swapped at link time. Its InitLibrary
// opens the shared screen (screen::Open) and seeds RandomUpTo
// (random_numbers::Seed); its PresentFrame draws the debug text layer
// (debug_layer::Draw) and shows screen::Pixels(); its key readers count
// taps through platform/shared/tap_latch.h.
//
// Who calls, and when (game/entry.cpp): StartGame calls the set-up and start
// operations once, in the order below, and TellFailedFiles after the
// pictures; then KeepRunning, the exit test, runs
// once; then each frame, RunFrame calls DebugClear, ClearScreen, ReadKeyboard,
// the scene's drawing and keys (RunScene), PresentFrame, the pacing wait
// (WakeMarginMicroseconds, NowMicroseconds,
// SleepMicroseconds) and the exit test (IsKeyDown(Esc), then
// PumpMessages); EndGame ends the music (music/pxtone.h), then calls EndLibrary. GameMain (the program's main) is
// that loop for a back end that may block. A back end whose host calls its
// frames brings its own main instead: StartGame and KeepRunning once, then
// RunFrame from the host's frame callback while the window is active, and
// EndGame once either says stop.
//
// Standing still. While the window is inactive or minimised the game stands
// still: no frame runs. A back end that may block does it in one place,
// PumpMessages, which returns only once the window is active again (or is to
// close), so every frame runs whole on an active window. A back end whose
// frames its host calls (a browser's frame callback), and which must not
// block, returns from PumpMessages at once and simply does not call RunFrame
// while inactive. No other operation waits.
#pragma once

#include <cstdint>

// ---- Set-up: called by StartGame, once each, before InitLibrary; never block.
int SetLogOutput(int on);  // 0: no log file (the layer never writes one)
// The logical screen size; the rate only matters full screen.
int SetScreenMode(int width, int height, int bits, int refreshRate);
int ChangeWindowMode(int windowed);  // 1: windowed
// Client area = screen x factor, truncated; factorY <= 0 takes factorX.
int SetWindowScale(double factorX, double factorY);
int SetWindowTitle(const char* title);  // window caption, UTF-8/ASCII

// ---- Start and end.
// Called by StartGame once, after the set-up. Opens the fixed-size window
// centred on the first display, opens the shared screen and seeds RandomUpTo.
// -1 (with one line on stderr) when it cannot start or a copy of the game is
// already running; StartGame then stops, and nothing else is called. May take
// as long as opening a window takes; does not wait for the window's focus.
int InitLibrary();
// Called by StartGame once, after InitLibrary, for the music layer. The native
// window handle, null before InitLibrary.
void* GetWindowHandle();
// Called by EndGame once, after the last frame (never after a failed
// InitLibrary). Releases everything; the window closes.
int EndLibrary();

// ---- Drawing into the back buffer.
// Called by StartGame once each, after the pictures; never block.
int SetDrawTarget(int target);  // -2: the back buffer (the only target)
int SetScaleFilter(int mode);   // 1: nearest neighbour (sharp pixels), 0: bilinear
// [shared] Called by RunFrame at the start of every frame, after DebugClear.
int ClearScreen();  // whole back buffer black
// Called by RunFrame once a frame, after the scene has drawn. Draws the debug
// text over the frame and shows it. May block until the display takes the
// frame (its vertical blank); a back end that must not block hands the frame
// to its host and returns.
int PresentFrame();
// Called by the exit test after every frame and once before the first, right
// after IsKeyDown(Esc). Handles the window's events: 0, or -1 once the window
// closed or a quit came. The one call that waits while the window is inactive
// (see "Standing still" above).
int PumpMessages();

// ---- Pictures.
// [shared] Called by StartGame, once for each of the three pictures. Decoded
// by content; the path is relative to the working directory. Reads the file
// whole: blocks only on the disk. A handle >= 0, or -1 with one stderr line
// naming the file and the reason.
int LoadImageFile(const char* path);
// Called by StartGame once, after the three pictures. Names the pictures that
// failed (platform/shared/data_file.h keeps them) where a player who cannot
// see stderr sees it, and returns once they were seen: a box on the desktop;
// the browser's page already names them from stderr, and returns at once.
int TellFailedFiles();
// [shared] Called by the scenes, the player and the walkers, any number of
// times a frame. Copies the source rectangle 1:1 to (x, y), clipped to the
// screen. transparent 1 blends by the image's alpha (an image without alpha
// skips black pixels); mirror 1 reverses it left to right. w or h <= 0 or a
// bad handle: -1, nothing drawn.
int DrawImageRect(int x, int y, int srcX, int srcY, int w, int h, int image, int transparent, int mirror);

// ---- Text. [shared], called by the scenes; DebugClear by RunFrame first thing each frame.
std::uint32_t MakeColor(int red, int green, int blue);  // 0xFF000000 + r*65536 + g*256 + b
// The 16-pixel font, weight 600, the line's top left at (x, y).
int DrawTextAt(int x, int y, const char* cp932Text, std::uint32_t color);
int DebugPrint(const char* format, ...)  // appends up to 2,048 bytes to the debug text layer
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
int DebugClear();  // empties the debug text layer

// ---- Keyboard, by DirectInput key code (Esc 0x01, Space 0x39, Up 0xC8, ...).
// A key pressed and released between two reads counts as held once for each
// of the two (platform/shared/tap_latch.h). Neither blocks.
// Called by RunFrame once a frame, after ClearScreen; the scenes read its copy.
int ReadKeyboard(char keys[256]);  // 1 held, 0 not, for every key
// Called by the exit test (Esc) and by the title (Space), after ReadKeyboard.
int IsKeyDown(int keyCode);  // 1 held, 0 not

// ---- Clock and random numbers.
// Called by the pacing wait at the end of every frame, back to back; never blocks.
std::int64_t NowMicroseconds();  // monotonic microseconds
// Called by the pacing wait once a frame, when the frame's end is further off
// than WakeMarginMicroseconds: the one call meant to block. Sleeps about that
// long and may wake a little late, so a caller that must wake on time sleeps
// short by the margin and reads the clock for the rest; at once for 0 or less.
// A back end that sleeps learns from each sleep how late it woke
// (platform/shared/wake_margin.h). A back end that must not block returns at once.
int SleepMicroseconds(std::int64_t microseconds);
// Called by the pacing wait once a frame, before it sleeps; never blocks. How
// long before a deadline a sleep must end to wake in time on this machine: a
// high percentile of its recent wake-ups' lateness, within fixed bounds.
std::int64_t WakeMarginMicroseconds();
// [shared] Called by the walkers. 0..n: high 32 bits of u*(n+1), u the next MT19937 output.
int RandomUpTo(int n);
