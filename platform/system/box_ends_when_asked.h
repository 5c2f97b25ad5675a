// A modal box that still ends when the system asks the game to end, for the
// SDL back end. Each system brings its own file (box_ends_when_asked_linux.cpp,
// ...); there is no fallback.
#pragma once

// Runs show, which opens a modal box and returns once it is closed. On Linux
// SDL shows the box from a child process it waits for (X11), or through
// zenity (Wayland), and its own SIGTERM handler only marks a quit for later:
// a session that logs out would wait for the player. Here SIGTERM while the
// box is open ends the box's process, and once show has returned it is passed
// on to the handler that was in place, so the game ends as it would at any
// other time. Elsewhere show is only called.
void ShowBoxEndingWhenAsked(void (*show)(void* context), void* context);
