// SIGTERM while a box is open (platform/system/box_ends_when_asked_linux.cpp),
// with a stand-in for SDL's box: a child process that shows nothing and waits
// until it is ended, which the box's caller waits for as SDL does, through
// every interruption. The real box, in the real game, is in bad_files_test.
#include "platform/system/box_ends_when_asked.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

volatile sig_atomic_t g_quitMarked = 0;
void MarkQuit(int) { g_quitMarked = 1; }  // as SDL's own handler does

struct Outcome {
  bool childEnded = false;  // the box's process ended before the wait gave up
  int childStatus = 0;
};

// SDL's box on X11, in brief: a child shows it, and the caller waits for the
// child through EINTR. Here the system asks the game to end once the child
// runs, and the wait gives up (ending the child) after five seconds.
void ShowAsSdlDoes(void* context) {
  Outcome& outcome = *static_cast<Outcome*>(context);
  int ready[2];
  if (pipe(ready) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (write(ready[1], "r", 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char byte;
  while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  kill(getpid(), SIGTERM);
  for (int waited = 0; waited < 5000; waited += 10) {
    const pid_t done = waitpid(child, &outcome.childStatus, WNOHANG);
    if (done == child) {
      outcome.childEnded = true;
      return;
    }
    usleep(10 * 1000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(BoxEndsWhenAsked, SigtermEndsTheBoxsProcessAndThenReachesTheHandlerInPlace) {
  struct sigaction quit {};
  quit.sa_handler = MarkQuit;
  sigemptyset(&quit.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGTERM, &quit, &before), 0);
  g_quitMarked = 0;
  Outcome outcome;
  ShowBoxEndingWhenAsked(ShowAsSdlDoes, &outcome);
  const bool markedAfter = g_quitMarked != 0;
  struct sigaction after {};
  sigaction(SIGTERM, &before, &after);
  EXPECT_TRUE(outcome.childEnded) << "the box stayed open for five seconds";
  EXPECT_TRUE(WIFSIGNALED(outcome.childStatus) && WTERMSIG(outcome.childStatus) == SIGTERM)
      << "status " << outcome.childStatus;
  EXPECT_TRUE(markedAfter) << "the game's own handler never heard of it";
  EXPECT_EQ(after.sa_handler, MarkQuit) << "the handler in place before the box is not put back";
}

// A box shown in the game's own process, or SIGTERM before the box's child
// is known: the game ends at once, by SIGTERM.
TEST(BoxEndsWhenAsked, ABoxWithNoChildEndsWithTheGame) {
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    signal(SIGTERM, MarkQuit);
    ShowBoxEndingWhenAsked(
        [](void*) {
          kill(getpid(), SIGTERM);
          sleep(5);
        },
        nullptr);
    _exit(g_quitMarked ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

}  // namespace
