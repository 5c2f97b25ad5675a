// On Windows a game started from Explorer has no stderr, and one started from
// a command prompt is not attached to that prompt's console (it is a windowed
// program). So at start the game keeps a stderr that goes to a file or a pipe
// (a test's, or a redirect's), and otherwise writes to the console of the
// prompt that started it, if there is one; only a file or a pipe counts as read.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "platform/system/stderr_reader.h"

namespace {

bool GoesToFileOrPipe(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Decided before main, so every message of the game, from the first, goes there.
bool Decide() {
  if (GoesToFileOrPipe(GetStdHandle(STD_ERROR_HANDLE))) return true;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::FILE* console = std::freopen("CONOUT$", "w", stderr);
    if (console != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
  return false;
}

const bool g_stderrIsRead = Decide();

}  // namespace

bool StderrIsRead() { return g_stderrIsRead; }
