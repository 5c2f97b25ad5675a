// One copy of the game per session, on Windows. The claim is a named mutex in
// the session's own namespace: Windows frees it when the process ends, however
// it ends, and nothing is written to disk. A copy that finds the mutex taken
// brings the running copy's window to the front before it gives up, so
// starting the game again shows the game that is already there.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/system/single_instance.h"

namespace {

HANDLE g_mutex = nullptr;

// SDL's window class; asking for it too passes over other windows that only
// share the title, such as a folder of the same name.
constexpr char kWindowClass[] = "SDL_app";

// Nothing here waits on the running copy: ShowWindow on another process's
// window would, until that copy handles it, so the restore is only posted.
// A copy Explorer has just started may take the foreground, and may pass that
// right on to the running copy for the activation its restore brings.
void BringToFront(const char* title) {
  HWND window = FindWindowA(kWindowClass, title);
  if (window == nullptr) return;  // still starting, or already gone
  DWORD runningCopy = 0;
  GetWindowThreadProcessId(window, &runningCopy);
  if (runningCopy != 0) AllowSetForegroundWindow(runningCopy);
  if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

bool ClaimSingleInstance(const char* title) {
  if (g_mutex != nullptr) return true;
  std::string name = std::string("Local\\VARDOMINE-single-instance-") + title;
  // A backslash would open a namespace of its own; only the first one may.
  for (std::size_t i = sizeof "Local\\" - 1; i < name.size(); ++i) {
    if (name[i] == '\\') name[i] = '/';
  }
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return true;  // no way to tell; let this copy run
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    BringToFront(title);
    return false;
  }
  g_mutex = mutex;
  return true;
}

// A later copy brings the window forward itself, in ClaimSingleInstance.
bool LaterCopyAsked() { return false; }

void ReleaseSingleInstance() {
  if (g_mutex != nullptr) CloseHandle(g_mutex);
  g_mutex = nullptr;
}
