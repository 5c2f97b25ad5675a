// Whether anyone reads the game's stderr, for the SDL back end. Each system
// brings its own file (stderr_reader_linux.cpp, ...). Where nobody does, what
// a player must know is shown in a message box as well.
#pragma once

// True when stderr goes to a file, a pipe or a terminal. A game started from
// a desktop menu or from Explorer has a stderr nobody reads: the journal's
// socket, /dev/null, or none at all.
bool StderrIsRead();
