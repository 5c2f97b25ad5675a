// A broken data file told to a player who cannot see stderr, for the SDL back end.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/shared/data_file.h"

// The box's text: each file with its reason, and that the game plays on.
std::string FailedFilesText(const std::vector<data_file::Failure>& failures, int untold);

// Called by TellFailedFiles, after the pictures: the data files that failed
// so far (the pictures), in one message box over the window, but only when
// nobody reads stderr (stderr_reader.h). Returns once the box is closed.
void TellFailedDataFiles(SDL_Window* window);
