// A waitable timer: the high-resolution kind (Windows 10 1803 and later) wakes
// within a fraction of a millisecond; older systems get a plain one, which keeps
// to the system tick (Sleep would too).
#include <windows.h>

#include "platform/system/precise_sleep.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// Made on first use and kept for the process: the game sleeps every frame.
HANDLE Timer() {
  static HANDLE timer = [] {
    HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (made == nullptr) made = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    return made;
  }();
  return timer;
}

}  // namespace

void PreciseSleep(std::int64_t microseconds) {
  if (microseconds <= 0) return;
  HANDLE timer = Timer();
  // Negative: relative, in 100 ns units.
  LARGE_INTEGER due;
  due.QuadPart = -microseconds * 10;
  if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    Sleep(static_cast<DWORD>(microseconds / 1000));
    return;
  }
  WaitForSingleObject(timer, INFINITE);
}
