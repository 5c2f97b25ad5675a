// One copy of the game per user, on Linux. The claim is a listening socket in
// the abstract namespace, named "<title>.<uid>.<number>": the kernel frees it
// when the process ends, even by kill -9, and nothing is written to disk.
//
// Every account shares that namespace and may bind any name in it. A name in
// use counts as a running copy only when its holder listens as our uid
// (SO_PEERCRED); another account's holder is passed over for the next number,
// so it neither blocks us nor is blocked. A copy that asks leaves a connection
// queued at the running copy, which takes it up once a frame. Left open: when
// another account lets go of a number below ours, a later copy may take it.
//
// A copy held before its first frame (its broken-file box, a slow start)
// takes up nothing: once its queue is full a later connect times out. That
// holder is asked of the kernel's socket diagnostics instead, and counts as
// ours unless they name another account.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/system/single_instance.h"

namespace {

constexpr int kNumbers = 8;  // names tried before running unclaimed
constexpr int kBacklog = 4;  // later copies that may wait between two frames
int g_socket = -1;

struct Name {
  sockaddr_un address{};
  socklen_t size = 0;
};

// The leading NUL puts the name in the abstract namespace; a long title is cut.
Name NameFor(const char* title, uid_t uid, int number) {
  Name name;
  name.address.sun_family = AF_UNIX;
  char* path = name.address.sun_path;
  const int written = std::snprintf(path + 1, sizeof name.address.sun_path - 1, "%.80s.%u.%d", title,
                                    static_cast<unsigned>(uid), number);
  name.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + written);
  return name;
}

const sockaddr* Address(const Name& name) { return reinterpret_cast<const sockaddr*>(&name.address); }

enum class Holder { Ours, Other, NotListening };

constexpr long kCannotTell = -1;  // no socket diagnostics, or no owners in them (before Linux 5.3)
constexpr long kNoListener = -2;  // the dump holds no listener of that name: it has just gone

// The account listening on the name, from a dump of the listening Unix
// sockets with their names and owners.
long ListenerUid(const Name& name) {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return kCannotTell;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = 1u << TCP_LISTEN;
  ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
  const char* wanted = name.address.sun_path;
  const std::size_t wantedSize = name.size - offsetof(sockaddr_un, sun_path);
  bool listed = false;  // the dump came to its end
  long uid = kNoListener;
  alignas(nlmsghdr) char buffer[16384];
  bool asked = send(fd, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask);
  while (asked && !listed) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    int left = static_cast<int>(got);
    for (const nlmsghdr* message = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(message, left);
         message = NLMSG_NEXT(message, left)) {
      if (message->nlmsg_type == NLMSG_ERROR) asked = false;
      if (message->nlmsg_type == NLMSG_DONE) listed = true;
      if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
      const auto* socketInfo = static_cast<const unix_diag_msg*>(NLMSG_DATA(message));
      int attributesLeft = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *socketInfo));
      bool named = false;
      long owner = kCannotTell;
      for (const rtattr* attribute = reinterpret_cast<const rtattr*>(socketInfo + 1); RTA_OK(attribute, attributesLeft);
           attribute = RTA_NEXT(attribute, attributesLeft)) {
        if (attribute->rta_type == UNIX_DIAG_NAME) {
          named = RTA_PAYLOAD(attribute) == wantedSize && std::memcmp(RTA_DATA(attribute), wanted, wantedSize) == 0;
        } else if (attribute->rta_type == UNIX_DIAG_UID && RTA_PAYLOAD(attribute) >= sizeof(uid_t)) {
          uid_t found;
          std::memcpy(&found, RTA_DATA(attribute), sizeof found);
          owner = static_cast<long>(found);
        }
      }
      if (named) uid = owner;
    }
  }
  close(fd);
  return listed ? uid : kCannotTell;
}

Holder Ask(const Name& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Holder::Other;
  const timeval wait{0, 250 * 1000};  // a full queue makes connect wait; this long and no longer
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  Holder holder = Holder::Other;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (connect(fd, Address(name), name.size) == 0) {
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid()) holder = Holder::Ours;
  } else if (errno == ECONNREFUSED) {
    holder = Holder::NotListening;
  } else if (errno == EAGAIN || errno == EINTR) {
    // A full queue: a holder listens but has not taken up those waiting.
    const long uid = ListenerUid(name);
    if (uid == kNoListener) {
      holder = Holder::NotListening;
    } else {
      holder = uid == kCannotTell || static_cast<uid_t>(uid) == geteuid() ? Holder::Ours : Holder::Other;
    }
  }
  close(fd);
  return holder;
}

}  // namespace

bool ClaimSingleInstance(const char* title) {
  if (g_socket >= 0) return true;
  for (int number = 0; number < kNumbers; ++number) {
    const Name name = NameFor(title, geteuid(), number);
    // Not listening: a copy of ours between its bind and its listen, or a
    // holder just gone; either is settled within a few tries 1 ms apart.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) return true;  // no way to tell; let this copy run
      if (bind(fd, Address(name), name.size) == 0 && listen(fd, kBacklog) == 0) {
        g_socket = fd;
        return true;
      }
      const int error = errno;
      close(fd);
      if (error != EADDRINUSE) return true;
      const Holder holder = Ask(name);
      if (holder == Holder::Ours) return false;
      if (holder == Holder::Other) break;
      usleep(1000);
    }
  }
  return true;  // other accounts hold every number: run unclaimed
}

bool LaterCopyAsked() {
  bool asked = false;
  // No more than a full queue, so a stream of copies cannot hold up the frame.
  for (int i = 0; g_socket >= 0 && i <= kBacklog; ++i) {
    const int copy = accept4(g_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (copy < 0) break;
    close(copy);
    asked = true;
  }
  return asked;
}

void ReleaseSingleInstance() {
  if (g_socket >= 0) close(g_socket);
  g_socket = -1;
}
