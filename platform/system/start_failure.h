// Why the game cannot start, told where its player looks. Each system brings
// its own file (start_failure_linux.cpp, ...).
#pragma once

// One line, "VARDOMINE: cannot start: <reason>", on stderr. On Windows a game
// started from Explorer has no stderr anyone reads, so the reason shows in a
// message box too, unless stderr goes to a file or a pipe.
void SayCannotStart(const char* reason);
