// Why the game cannot start, told where its player looks. Each system brings
// its own file (start_failure_linux.cpp, ...).
#pragma once

// One line, "VARDOMINE: cannot start: <reason>", on stderr. On Windows a game
// started from Explorer has no stderr anyone reads (stderr_reader.h), so the
// reason shows in a message box too: the player must do something about it.
void SayCannotStart(const char* reason);

// The same line for a second copy, "another copy of <title> is already
// running", and never a box: the running copy has come forward, which is all
// the player asked for, and the second copy ends at once.
void SayAlreadyRunning(const char* title);
