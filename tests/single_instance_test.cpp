// The single-instance claim on Linux, against holders of its first name made
// here: a child process that binds the name, as this account or another, and
// listens with room in its queue or with the queue full, as a copy does that
// is held before its first frame. A title of this process's own keeps the
// claims apart from any game running on the machine.
#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "x11/isolation.h"

namespace {

// The names are this process's own (its pid is in them), and a namespace of
// its own keeps them from any other process on the machine as well, so a
// test run beside this one can hold the game's names as it likes.
class OwnNetworkNamespace : public testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    if (!x11h::IsolateAbstractSockets(&error))
      std::printf("note: the claims are made in the machine's namespace (%s)\n", error.c_str());
  }
};
testing::Environment* const g_ownNamespace = testing::AddGlobalTestEnvironment(new OwnNetworkNamespace);

const std::string kTitle = "vardomine-claim-test-" + std::to_string(getpid());

enum class Hold { Bound, Listening, ListeningWithAFullQueue };

// A child holding "<title>.<uid>.0" as the given account until it is killed.
class Holder {
 public:
  ~Holder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // "" once the child holds the name, otherwise what went wrong.
  std::string Start(uid_t account, Hold hold) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = kTitle + "." + std::to_string(geteuid()) + ".0";
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const auto* at = reinterpret_cast<const sockaddr*>(&address);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return std::strerror(errno);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int failure = 0;
      if (account != geteuid() &&
          (setresgid(account, account, account) != 0 || setresuid(account, account, account) != 0))
        failure = errno;
      const int fd = failure == 0 ? socket(AF_UNIX, SOCK_STREAM, 0) : -1;
      if (failure == 0 && (fd < 0 || bind(fd, at, size) != 0)) failure = errno;
      // With a backlog of 0 one waiting connection fills the queue.
      if (failure == 0 && hold != Hold::Bound && listen(fd, 0) != 0) failure = errno;
      if (failure == 0 && hold == Hold::ListeningWithAFullQueue) {
        const int waiting = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (waiting < 0 || connect(waiting, at, size) != 0) failure = errno;
      }
      if (write(ready[1], &failure, sizeof failure) < 0 || failure != 0) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    int failure = -1;
    pollfd poller{ready[0], POLLIN, 0};
    // Until the child writes or ends, however busy the machine.
    const bool told = pid_ > 0 && poll(&poller, 1, 120000) == 1 &&
                      read(ready[0], &failure, sizeof failure) == static_cast<ssize_t>(sizeof failure);
    close(ready[0]);
    if (!told) return "the holder said nothing";
    return failure == 0 ? "" : std::strerror(failure);
  }

 private:
  pid_t pid_ = -1;
};

struct ClaimCase {
  const char* name;
  bool otherAccount;  // the holder runs as another account (needs root)
  Hold hold;
  bool claimed;  // what ClaimSingleInstance says
};

TEST(SingleInstance, ACopyOfOursRefusesTheClaimHoweverFullItsQueueAndAnotherAccountsNever) {
  const passwd* nobody = getpwnam("nobody");
  const ClaimCase cases[] = {
      {"our copy, listening", false, Hold::Listening, false},
      // Held before its first frame: a later copy's connect times out.
      {"our copy, its queue full", false, Hold::ListeningWithAFullQueue, false},
      {"another account, bound", true, Hold::Bound, true},
      {"another account, listening", true, Hold::Listening, true},
      {"another account, its queue full", true, Hold::ListeningWithAFullQueue, true},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherAccount && (geteuid() != 0 || nobody == nullptr)) {
      std::printf("skipped (needs root and the account nobody): %s\n", c.name);
      continue;
    }
    Holder holder;
    ASSERT_EQ(holder.Start(c.otherAccount ? nobody->pw_uid : geteuid(), c.hold), "");
    EXPECT_EQ(ClaimSingleInstance(kTitle.c_str()), c.claimed);
    ReleaseSingleInstance();
  }
  // With the name free again, the claim is ours.
  EXPECT_TRUE(ClaimSingleInstance(kTitle.c_str()));
  ReleaseSingleInstance();
}

}  // namespace
