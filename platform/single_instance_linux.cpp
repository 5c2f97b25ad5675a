// One copy of the game per user, on Linux. The claim is a listening socket in
// the abstract namespace: the kernel frees it when the process ends, even by
// kill -9, and nothing is written to disk.
//
// Abstract names are shared by every account on the machine and anyone may
// bind any of them. So the name carries our uid and a number, and a name that
// is already bound counts as a running copy only when its holder listens and
// the kernel (SO_PEERCRED) says it runs as us; any other holder is passed over
// for the next number. Every copy that asks leaves its connection in the
// running copy's queue, so the running copy drops what is queued once a frame.
//
// Not covered: a program of ours that is not the game but holds the name is
// taken for a copy; when other accounts hold every number the game runs
// unclaimed, and a second copy can start beside it; so can one started while
// another account keeps the running copy's queue full, or one that finds an
// earlier number let go while the running copy sits on a later one.
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/single_instance.h"

namespace {

constexpr int kNumbers = 8;        // names tried before running unclaimed
constexpr int kBacklog = 4;        // probes that may wait between two frames
constexpr int kRefusedTries = 20;  // 1 ms apart: a copy between its bind and its listen
constexpr int kFullQueueWaitMs = 250;

int g_socket = -1;

struct Name {
  sockaddr_un address;
  socklen_t size;
};

// "\0<title>.<uid>.<number>"; the leading NUL puts it in the abstract
// namespace. A long title is cut, never the uid or the number.
Name NameFor(const char* title, uid_t uid, int number) {
  Name name{};
  name.address.sun_family = AF_UNIX;
  char suffix[32];
  const int written = std::snprintf(suffix, sizeof suffix, ".%u.%d", static_cast<unsigned>(uid), number);
  const std::size_t suffixLength = static_cast<std::size_t>(written);
  const std::size_t titleLength = std::min(std::strlen(title), sizeof name.address.sun_path - 1 - suffixLength);
  std::memcpy(name.address.sun_path + 1, title, titleLength);
  std::memcpy(name.address.sun_path + 1 + titleLength, suffix, suffixLength);
  name.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + titleLength + suffixLength);
  return name;
}

const sockaddr* Address(const Name& name) { return reinterpret_cast<const sockaddr*>(&name.address); }

enum class Holder {
  Ours,     // listens as our uid: a running copy
  Other,    // listens as another uid, or its queue stays full
  Refused,  // bound without listening, or gone since
};

Holder Ask(const Name& name, uid_t me) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Holder::Other;
  // A full queue makes connect wait; this long and no longer.
  const timeval wait{0, kFullQueueWaitMs * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  Holder holder = Holder::Other;
  if (connect(fd, Address(name), name.size) == 0) {
    // The holder's credentials from the time it called listen.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == me) holder = Holder::Ours;
  } else if (errno == ECONNREFUSED) {
    holder = Holder::Refused;
  }
  close(fd);
  return holder;
}

}  // namespace

bool ClaimSingleInstance(const char* title) {
  if (g_socket >= 0) return true;
  const uid_t me = geteuid();
  for (int number = 0; number < kNumbers; ++number) {
    const Name name = NameFor(title, me, number);
    for (int attempt = 0; attempt < kRefusedTries; ++attempt) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) return true;  // no way to tell; let this copy run
      if (bind(fd, Address(name), name.size) == 0 && listen(fd, kBacklog) == 0) {
        g_socket = fd;
        return true;
      }
      const int error = errno;
      close(fd);
      if (error != EADDRINUSE) return true;
      const Holder holder = Ask(name, me);
      if (holder == Holder::Ours) return false;
      if (holder == Holder::Other) break;
      // Refused: a copy of ours between bind and listen listens within a
      // moment, and a holder that just ended leaves the name free.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;  // other accounts hold every number: run unclaimed
}

void DropSingleInstanceProbes() {
  if (g_socket < 0) return;
  // No more than a full queue, so a stream of probes cannot hold up the frame.
  for (int i = 0; i <= kBacklog; ++i) {
    const int probe = accept4(g_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (probe < 0) break;
    close(probe);
  }
}

void ReleaseSingleInstance() {
  if (g_socket >= 0) close(g_socket);
  g_socket = -1;
}
