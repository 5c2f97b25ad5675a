// A missing or broken picture leaves an invisible player, invisible walkers or
// a black sky. A player who started the game from a menu or from Explorer
// never sees the stderr line that says why, so the files are shown once, in
// one box, before the first frame. A tune fails only when play begins, with
// Space held; it gets its stderr line alone, no box in the middle of a start.
#include <string>

#include "platform/sdl/failed_files_box.h"
#include "platform/system/stderr_reader.h"

std::string FailedFilesText(const std::vector<data_file::Failure>& failures, int untold) {
  std::string text = failures.size() + untold == 1 ? "A data file could not be loaded:\n\n"
                                                   : "Some data files could not be loaded:\n\n";
  for (const data_file::Failure& failure : failures) text += failure.path + ": " + failure.reason + "\n";
  if (untold > 0) text += "and " + std::to_string(untold) + " more\n";
  text += failures.size() + untold == 1 ? "\nThe game plays on without it." : "\nThe game plays on without them.";
  return text;
}

void TellFailedDataFiles(SDL_Window* window) {
  int untold = 0;
  const std::vector<data_file::Failure> failures = data_file::TakeFailures(&untold);
  if (failures.empty() || StderrIsRead()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "VARDOMINE", FailedFilesText(failures, untold).c_str(), window);
}
