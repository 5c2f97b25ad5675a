// On Linux an abstract-namespace socket holds the claim: the kernel frees it
// when the process ends, even by kill -9, and it writes no file.
#include "platform/single_instance.h"

#if defined(__linux__)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
int g_socket = -1;
}

bool ClaimSingleInstance(const char* name) {
  if (g_socket >= 0) return true;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // no way to tell; let this copy run
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The leading NUL puts the name in the abstract namespace.
  const std::size_t length = std::min(std::strlen(name), sizeof address.sun_path - 2);
  std::memcpy(address.sun_path + 1, name, length);
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    close(fd);
    return false;
  }
  g_socket = fd;
  return true;
}

void ReleaseSingleInstance() {
  if (g_socket >= 0) close(g_socket);
  g_socket = -1;
}

#else

bool ClaimSingleInstance(const char*) { return true; }
void ReleaseSingleInstance() {}

#endif
