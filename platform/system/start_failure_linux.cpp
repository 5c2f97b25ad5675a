// Whoever started the game reads its stderr.
#include <cstdio>

#include "platform/system/start_failure.h"

void SayCannotStart(const char* reason) { std::fprintf(stderr, "VARDOMINE: cannot start: %s\n", reason); }
