// On an absolute CLOCK_MONOTONIC deadline, so a signal that cuts the sleep short
// resumes it without drifting.
#include <errno.h>
#include <time.h>

#include "platform/system/precise_sleep.h"

void PreciseSleep(std::int64_t microseconds) {
  if (microseconds <= 0) return;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const std::int64_t nanoseconds = deadline.tv_nsec + microseconds * 1000;
  deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
  deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}
