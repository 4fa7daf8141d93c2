// Preloaded into the program by the tests of the save (LD_PRELOAD), never
// linked into it: stands in for the C library's calls that change one file,
// counts them, and at the k-th change fails the first allocation that follows,
// as a host short of memory would; the k-th change itself may fail with EIO
// first, as a failing disk would make it.
//
// The environment tells what to do:
//   FAIL_FILE    the file watched, by its path when the program starts
//   FAIL_CHANGE  k, the change after which an allocation fails (from 1 on)
//   FAIL_EIO     when set, the k-th change fails with EIO instead of being made
//   FAIL_REPORT  a file created when the k-th change is reached, so that a
//                test can tell how many changes a save makes
// A change is an open that truncates the file, a cut (ftruncate), a
// reservation (fallocate) or a write. The calls go straight to the kernel.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

struct Watch {
  bool on = false;
  dev_t dev = 0;
  ino_t ino = 0;
  long failAt = 0;
  bool eio = false;
  const char* report = nullptr;
  long changes = 0;
  bool failNextAllocation = false;
};

Watch watch;

[[gnu::constructor]] void startWatching() {
  struct stat st {};
  const char* file = std::getenv("FAIL_FILE");
  if (file == nullptr || ::stat(file, &st) != 0) return;
  watch.on = true;
  watch.dev = st.st_dev;
  watch.ino = st.st_ino;
  const char* at = std::getenv("FAIL_CHANGE");
  watch.failAt = at != nullptr ? std::atol(at) : 0;
  watch.eio = std::getenv("FAIL_EIO") != nullptr;
  watch.report = std::getenv("FAIL_REPORT");
}

bool watched(const struct stat& st) { return watch.on && st.st_dev == watch.dev && st.st_ino == watch.ino; }

bool watchedDescriptor(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && watched(st);
}

bool watchedPath(int dirfd, const char* path) {
  struct stat st {};
  return ::fstatat(dirfd, path, &st, 0) == 0 && watched(st);
}

// Counts a change of the watched file; whether it is to fail, with errno set.
bool failsChange() {
  if (++watch.changes != watch.failAt) return false;
  watch.failNextAllocation = true;
  if (watch.report != nullptr) {
    const long fd = ::syscall(SYS_openat, AT_FDCWD, watch.report, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::syscall(SYS_close, fd);
  }
  if (!watch.eio) return false;
  errno = EIO;
  return true;
}

bool failsAllocation() {
  if (!watch.failNextAllocation) return false;
  watch.failNextAllocation = false;
  errno = ENOMEM;
  return true;
}

int openAt(int dirfd, const char* path, int flags, mode_t mode) {
  if ((flags & O_TRUNC) != 0 && watchedPath(dirfd, path) && failsChange()) return -1;
  return static_cast<int>(::syscall(SYS_openat, dirfd, path, flags, mode));
}

mode_t modeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

void* malloc(size_t size) { return failsAllocation() ? nullptr : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return failsAllocation() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* p, size_t size) { return failsAllocation() ? nullptr : __libc_realloc(p, size); }
void* memalign(size_t alignment, size_t size) {
  return failsAllocation() ? nullptr : __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  return failsAllocation() ? nullptr : __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (failsAllocation()) return ENOMEM;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAt(AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAt(AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAt(dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeOf(flags, args);
  va_end(args);
  return openAt(dirfd, path, flags, mode);
}

int ftruncate(int fd, off_t length) {
  if (watchedDescriptor(fd) && failsChange()) return -1;
  return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (watchedDescriptor(fd) && failsChange()) return -1;
  return static_cast<int>(::syscall(SYS_fallocate, fd, mode, offset, length));
}
int fallocate64(int fd, int mode, off_t offset, off_t length) { return fallocate(fd, mode, offset, length); }

ssize_t write(int fd, const void* data, size_t size) {
  if (watchedDescriptor(fd) && failsChange()) return -1;
  return ::syscall(SYS_write, fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  if (watchedDescriptor(fd) && failsChange()) return -1;
  return ::syscall(SYS_pwrite64, fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) { return pwrite(fd, data, size, offset); }
ssize_t writev(int fd, const iovec* iov, int count) {
  if (watchedDescriptor(fd) && failsChange()) return -1;
  return ::syscall(SYS_writev, fd, iov, count);
}
ssize_t pwritev(int fd, const iovec* iov, int count, off_t offset) {
  if (watchedDescriptor(fd) && failsChange()) return -1;
  return ::syscall(SYS_pwritev, fd, iov, count, offset, 0);
}
ssize_t pwritev64(int fd, const iovec* iov, int count, off_t offset) { return pwritev(fd, iov, count, offset); }

}  // extern "C"
