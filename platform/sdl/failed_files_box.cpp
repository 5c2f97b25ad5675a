// A missing or broken picture leaves an invisible player, invisible walkers or
// a black sky. A player who started the game from a menu or from Explorer
// never sees the stderr line that says why, so the files are shown once, in
// one box, before the first frame. A tune fails only when play begins, with
// Space held; it gets its stderr line alone, no box in the middle of a start.
#include <string>

#include "platform/sdl/failed_files_box.h"
#include "platform/system/box_ends_when_asked.h"
#include "platform/system/stderr_reader.h"

std::string FailedFilesText(const std::vector<data_file::Failure>& failures, int untold) {
  std::string text = failures.size() + untold == 1 ? "A data file could not be loaded:\n\n"
                                                   : "Some data files could not be loaded:\n\n";
  for (const data_file::Failure& failure : failures) text += failure.path + ": " + failure.reason + "\n";
  if (untold > 0) text += "and " + std::to_string(untold) + " more\n";
  text += failures.size() + untold == 1 ? "\nThe game plays on without it." : "\nThe game plays on without them.";
  return text;
}

namespace {

struct Box {
  std::string text;
  SDL_Window* window;
};

void Show(void* context) {
  const Box& box = *static_cast<const Box*>(context);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "VARDOMINE", box.text.c_str(), box.window);
}

}  // namespace

void TellFailedDataFiles(SDL_Window* window) {
  int untold = 0;
  const std::vector<data_file::Failure> failures = data_file::TakeFailures(&untold);
  if (failures.empty() || StderrIsRead()) return;
  // A session that logs out meanwhile ends the game with its box.
  Box box{FailedFilesText(failures, untold), window};
  ShowBoxEndingWhenAsked(Show, &box);
}
