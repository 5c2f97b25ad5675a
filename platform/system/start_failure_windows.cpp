// On Windows the reason a start failed is shown in a message box as well,
// unless stderr goes to a file or a pipe: whoever reads that must never wait
// on a dialog.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/system/start_failure.h"
#include "platform/system/stderr_reader.h"

namespace {

void SayOnStderr(const std::string& reason) {
  std::fprintf(stderr, "VARDOMINE: cannot start: %s\n", reason.c_str());
  std::fflush(stderr);
}

}  // namespace

void SayCannotStart(const char* reason) {
  SayOnStderr(reason);
  if (StderrIsRead()) return;
  const std::string text = std::string("VARDOMINE cannot start:\n") + reason;
  MessageBoxA(nullptr, text.c_str(), "VARDOMINE", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void SayAlreadyRunning(const char* title) {
  SayOnStderr(std::string("another copy of ") + title + " is already running");
}
