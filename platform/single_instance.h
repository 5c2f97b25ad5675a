// One copy of the game per user, for the SDL back end. Each system brings its
// own file (single_instance_linux.cpp, ...); there is no fallback.
#pragma once

// Called by InitLibrary before anything opens: true when no other copy of
// this user's holds the title. The claim lasts until ReleaseSingleInstance or
// the end of the process, however it ends, and leaves nothing on disk.
bool ClaimSingleInstance(const char* title);

// Called once a frame by PumpMessages, and while the window waits inactive:
// lets go of what later copies left behind while asking for the claim.
void DropSingleInstanceProbes();

// Called by EndLibrary and on a failed start.
void ReleaseSingleInstance();
