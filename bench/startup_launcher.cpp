// Starts a program once and tells how long it took from the spawn to its first
// presented frame (the program prints "first_present_ns T" on CLOCK_MONOTONIC),
// how long to its exit, its peak resident memory and the processor time it used
// (user and system, all its threads, to its exit): that last one waits for no
// other process, so it stays steadier than the wall clock on a loaded machine.
//
//   startup_launcher LABEL -- PROGRAM [ARGS...]
//
// Prints one line: LABEL,startup_us,exit_us,maxrss_kb,cpu_us
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

std::int64_t NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: startup_launcher LABEL -- PROGRAM [ARGS...]\n");
    return 2;
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 3;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

  pid_t child = 0;
  const std::int64_t spawned = NowNanoseconds();
  if (posix_spawnp(&child, argv[3], &actions, nullptr, argv + 3, environ) != 0) {
    std::perror("posix_spawnp");
    return 3;
  }
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);

  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 3;
  const std::int64_t exited = NowNanoseconds();

  const std::size_t at = output.find("first_present_ns ");
  if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: no frame presented (status %d): %s\n", argv[1], status, output.c_str());
    return 1;
  }
  const long long firstPresent = std::stoll(output.substr(at + 17));
  const double cpuUs =
      (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  std::printf("%s,%.1f,%.1f,%ld,%.0f\n", argv[1], (firstPresent - spawned) / 1000.0, (exited - spawned) / 1000.0,
              usage.ru_maxrss, cpuUs);
  return 0;
}
