// Whoever started the game reads its stderr; with no display there is no box to show.
#include <cstdio>
#include <string>

#include "platform/system/start_failure.h"

void SayCannotStart(const char* reason) { std::fprintf(stderr, "VARDOMINE: cannot start: %s\n", reason); }

void SayAlreadyRunning(const char* title) {
  SayCannotStart((std::string("another copy of ") + title + " is already running").c_str());
}
