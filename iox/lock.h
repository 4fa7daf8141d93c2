// Advisory whole-file locks (flock) between processes. Internal to iox.
#pragma once

#include <sys/file.h>

#include <cerrno>

namespace skelvane::iox::detail {

// Takes `operation` (LOCK_SH or LOCK_EX) on the open file, waiting while
// another process holds it; 0, or the errno of a refusal (ENOLCK,
// EOPNOTSUPP on a file system without locks). The lock goes with the last
// descriptor of the open file.
inline int lockWaiting(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace skelvane::iox::detail
