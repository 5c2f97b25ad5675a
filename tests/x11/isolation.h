// Isolation of a test process's abstract socket names, which belong to its
// network namespace: the game's single-instance claim is one.
#pragma once

#include <string>

namespace x11h {

// Moves this process, and every process it starts afterwards, into a network
// namespace of its own, so abstract-namespace sockets (a program's
// single-instance claim, for one) never meet those of programs run elsewhere
// on the machine. Filesystem sockets (an Xvfb's /tmp/.X11-unix/Xn, a private
// PulseAudio's) are still reached. Call it before any thread starts. Needs
// root, or unprivileged user namespaces; false and a reason when neither works.
bool IsolateAbstractSockets(std::string* error);

}  // namespace x11h
