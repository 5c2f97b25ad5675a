// On an absolute CLOCK_MONOTONIC deadline, so a signal that cuts the sleep short
// resumes it without drifting.
#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

#include "platform/system/precise_sleep.h"

namespace {

// Linux lets a sleeper's timer fire up to its thread's slack late (50 us
// unless set) so wake-ups can be grouped. Every microsecond of it is one the
// pacing must read the clock for, so the sleeping thread asks for none.
void AskForNoTimerSlack() {
  static thread_local bool asked = false;
  if (asked) return;
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  asked = true;
}

}  // namespace

void PreciseSleep(std::int64_t microseconds) {
  if (microseconds <= 0) return;
  AskForNoTimerSlack();
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const std::int64_t nanoseconds = deadline.tv_nsec + microseconds * 1000;
  deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
  deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}
