// SIGTERM while SDL's box is open. The process that shows the box is forked
// by SDL; a fork handler in that child makes it end at SIGTERM, and with the
// game however the game ends (PR_SET_PDEATHSIG), and sends its pid through a
// pipe. The game's own handler, installed for the box's time, ends that
// child: SDL's wait returns as if the box were closed. A box with no child
// known (shown in the game's own process, or SIGTERM in the moment of the
// fork) ends with the game, by SIGTERM's default action.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/system/box_ends_when_asked.h"

namespace {

int g_childPid[2] = {-1, -1};         // the pipe the box's child tells its pid through
volatile sig_atomic_t g_boxOpen = 0;  // a fork now is the box's
volatile sig_atomic_t g_asked = 0;
pid_t g_game = 0;

void InTheBoxChild() {
  if (!g_boxOpen) return;
  signal(SIGTERM, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != g_game) _exit(1);  // the game ended before the line above
  const pid_t self = getpid();
  if (write(g_childPid[1], &self, sizeof self) != static_cast<ssize_t>(sizeof self)) _exit(1);
}

void OnTermDuringTheBox(int) {
  g_asked = 1;
  pid_t child = 0;
  if (read(g_childPid[0], &child, sizeof child) == static_cast<ssize_t>(sizeof child)) {
    kill(child, SIGTERM);
    return;
  }
  signal(SIGTERM, SIG_DFL);
  raise(SIGTERM);
}

}  // namespace

void ShowBoxEndingWhenAsked(void (*show)(void* context), void* context) {
  static const bool handlerSet = pthread_atfork(nullptr, nullptr, InTheBoxChild) == 0;
  struct sigaction before {};
  struct sigaction during {};
  during.sa_handler = OnTermDuringTheBox;
  sigemptyset(&during.sa_mask);
  if (!handlerSet || pipe2(g_childPid, O_CLOEXEC | O_NONBLOCK) != 0) {
    show(context);
    return;
  }
  g_game = getpid();
  g_asked = 0;
  g_boxOpen = 1;
  sigaction(SIGTERM, &during, &before);
  show(context);
  sigaction(SIGTERM, &before, nullptr);
  g_boxOpen = 0;
  close(g_childPid[0]);
  close(g_childPid[1]);
  g_childPid[0] = g_childPid[1] = -1;
  if (g_asked) raise(SIGTERM);
}
