// On Linux a desktop launcher hands stderr to the journal (a socket) or to
// /dev/null (a device that is no terminal); a shell, a test or a redirect
// gives a terminal, a pipe or a file.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/stderr_reader.h"

bool StderrIsRead() {
  struct stat info;
  if (fstat(STDERR_FILENO, &info) != 0) return false;  // closed: nobody at all
  if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)) return true;
  return isatty(STDERR_FILENO) == 1;
}
