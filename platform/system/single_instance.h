// One copy of the game per user, for the SDL back end. Each system brings its
// own file (single_instance_linux.cpp, ...); there is no fallback.
#pragma once

// Called by InitLibrary before anything opens, with the window's title: true
// when no other copy of this user's holds it. The claim lasts until ReleaseSingleInstance or
// the end of the process, however it ends, and leaves nothing on disk.
bool ClaimSingleInstance(const char* title);

// Called once a frame by PumpMessages, and while the window waits inactive:
// true when a copy started since the last call asked for the running one
// (and was refused). What it asks is to come forward.
bool LaterCopyAsked();

// Called by EndLibrary and on a failed start.
void ReleaseSingleInstance();
