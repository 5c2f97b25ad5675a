// The call trace: one fixed buffer a line, formatted only while a sink listens.
#include "platform/shared/call_trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
call_trace::Sink g_sink = nullptr;
}

namespace call_trace {

void SetSink(Sink sink) { g_sink = sink; }

void Write(const char* format, ...) {
  if (g_sink == nullptr) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_sink(line);
}

}  // namespace call_trace
