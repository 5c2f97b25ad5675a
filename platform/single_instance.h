// One copy of the game at a time.
#pragma once

// True when no other copy holds the name; the claim lasts until ReleaseSingleInstance
// or the end of the process, however it ends (nothing is left behind on disk).
bool ClaimSingleInstance(const char* name);
void ReleaseSingleInstance();
