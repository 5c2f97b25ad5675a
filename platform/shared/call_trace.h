// Inside the platform layer: every platform call written down as one line,
// for the fake back end's record of calls (platform/fake/fake_platform.h) and
// the frame timer. Off unless a sink is set; the real back ends set none.
#pragma once

namespace call_trace {

using Sink = void (*)(const char* line);
void SetSink(Sink sink);  // null turns the trace off
// One call, printf-style, to the sink; nothing is formatted without one.
void Write(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace call_trace
