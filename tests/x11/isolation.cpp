/*
 * Moves the calling process into a network namespace of its own, directly when privileged, else
 * inside a new user namespace that maps only the caller's own uid and gid.
 */
#include "x11/isolation.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace x11h {

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

bool IsolateAbstractSockets(std::string* error) {
  if (unshare(CLONE_NEWNET) == 0) return true;
  // Without root: a user namespace of our own, mapping our ids onto themselves.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    if (error != nullptr) *error = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  // Setgroups must be denied before an unprivileged process may write gid_map; the && chain keeps
  // that order and stops at the first failed write.
  const bool mapped = WriteText("/proc/self/setgroups", "deny") &&
                      WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
                      WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
  if (!mapped && error != nullptr) *error = "cannot map user and group ids";
  return mapped;
}

}  // namespace x11h
