// Advisory whole-file locks that never make a run wait without limit.
#include "lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "path.h"

namespace skelvane::iox::detail {
namespace {

// The most a run waits for locks, in all, and the pauses between two tries:
// short at first, since a save by another run at once takes milliseconds.
constexpr long kMostWaitMillis = 10000;
constexpr long kFirstPauseMillis = 1;
constexpr long kLongestPauseMillis = 100;

// What the run has waited for locks so far.
long waitedMillis = 0;

// A file put at the path again and again while the run waits is followed this
// many times, then the run goes on with the last one it locked.
constexpr int kMostReopens = 16;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// "<prefix><n>" in `out`, which has room for it.
void nameWithNumber(char* out, std::size_t room, const char* prefix, int n) {
  const std::size_t length = std::strlen(prefix);
  std::memcpy(out, prefix, length);
  *std::to_chars(out + length, out + room - 1, n).ptr = '\0';
}

// Whether the system shows a lock held through descriptor `n`. Where it cannot
// tell (no /proc), the descriptor is taken to hold one.
bool holdsALock(int n) {
  char name[48];
  nameWithNumber(name, sizeof name, "/proc/self/fdinfo/", n);
  const int info = ::open(name, O_RDONLY | O_CLOEXEC);
  if (info < 0) return true;
  // Its lock lines follow a few short ones.
  char text[4096];
  std::size_t size = 0;
  for (ssize_t got = 1; got > 0 && size < sizeof text; size += static_cast<std::size_t>(got)) {
    got = ::read(info, text + size, sizeof text - size);
    if (got < 0 && errno == EINTR) got = 0;
    if (got < 0) break;
  }
  ::close(info);
  static constexpr char kLockLine[] = "\nlock:";
  return ::memmem(text, size, kLockLine, sizeof kLockLine - 1) != nullptr;
}

// Whether descriptor `n`, other than `own`, came from the host and holds a
// lock on `file`. The run opens every descriptor of its own close-on-exec, so
// one without that flag was inherited.
bool inheritedHolder(int n, int own, const struct stat& file) {
  if (n == own) return false;
  const int fdFlags = ::fcntl(n, F_GETFD);
  if (fdFlags < 0 || (fdFlags & FD_CLOEXEC) != 0) return false;
  struct stat st {};
  return ::fstat(n, &st) == 0 && sameFile(st, file) && holdsALock(n);
}

// Whether the host holds the file open on `fd` through a descriptor that it
// handed to this process.
bool heldByTheHost(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0) return false;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    bool held = false;
    while (const dirent* e = ::readdir(dir)) {
      int n = -1;
      const char* end = e->d_name + std::strlen(e->d_name);
      if (std::from_chars(e->d_name, end, n).ptr == end && inheritedHolder(n, fd, file)) {
        held = true;
        break;
      }
    }
    ::closedir(dir);
    return held;
  }
  // Without /proc: the lowest descriptors, where a host puts those it hands on.
  struct rlimit open {};
  const rlim_t most = ::getrlimit(RLIMIT_NOFILE, &open) == 0 ? std::min<rlim_t>(open.rlim_cur, 1024) : 1024;
  for (int n = 0; static_cast<rlim_t>(n) < most; ++n) {
    if (inheritedHolder(n, fd, file)) return true;
  }
  return false;
}

void pause(long millis) {
  timespec left{millis / 1000, (millis % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

int lockBounded(int fd, int operation) {
  long pauseMillis = kFirstPauseMillis;
  bool hostAsked = false;
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (!hostAsked) {
      hostAsked = true;
      if (heldByTheHost(fd)) return 0;
    }
    if (waitedMillis >= kMostWaitMillis) return EWOULDBLOCK;
    const long millis = std::min(pauseMillis, kMostWaitMillis - waitedMillis);
    pause(millis);
    waitedMillis += millis;
    pauseMillis = std::min(pauseMillis * 2, kLongestPauseMillis);
  }
}

std::string lockFailure(const std::string& path, int err) {
  if (err == EWOULDBLOCK) {
    return "lock " + path + ": still held by another process after " + std::to_string(kMostWaitMillis / 1000) + " s";
  }
  return pathError("lock", path, err);
}

int openAndLock(const std::string& path, int flags, mode_t mode, int operation, struct stat& st, int& lockErr) {
  lockErr = 0;
  for (int reopened = 0;; ++reopened) {
    const int fd = openPath(path, flags, mode);
    if (fd < 0) return -1;
    st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || operation == 0) return fd;
    lockErr = lockBounded(fd, operation);
    // Taken again once the lock is held: a rewrite by another run may have
    // changed the size.
    (void)::fstat(fd, &st);
    struct stat named {};
    if (reopened == kMostReopens || (::stat(path.c_str(), &named) == 0 && sameFile(named, st))) return fd;
    ::close(fd);
  }
}

}  // namespace skelvane::iox::detail
