// Rewriting a whole file in place.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "iox/iox.h"
#include "iox/path.h"

namespace iox {

namespace {

// Writes the buffers in order with as few system calls as the kernel allows,
// continuing partial writes: from where the descriptor stands, or from
// `offset` on. Returns 0 or the errno of the failure; `written` counts the
// bytes that reached the file.
int writeVectors(int fd, std::vector<iovec> iov, std::optional<off_t> offset, std::size_t& written) {
  written = 0;
  if (iov.empty()) return offset ? 0 : writeAll(fd, {});  // a stream still gets one call
  std::size_t first = 0;
  const auto maxPieces = static_cast<std::size_t>(IOV_MAX);
  while (first < iov.size()) {
    const int count = static_cast<int>(std::min(iov.size() - first, maxPieces));
    ssize_t n = offset ? ::pwritev(fd, &iov[first], count, *offset + static_cast<off_t>(written))
                       : ::writev(fd, &iov[first], count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: a short write is a failure
    auto done = static_cast<std::size_t>(n);
    written += done;
    while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    if (done > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
  return 0;
}

// Writes one byte at `offset`; 0 or the errno.
int writeByteAt(int fd, char byte, off_t offset) {
  for (;;) {
    ssize_t n = ::pwrite(fd, &byte, 1, offset);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? errno : EIO;
  }
}

// Holds back the termination signals that can be caught for its lifetime; one
// that arrives meanwhile takes effect when the mask is restored.
class TerminationHeld {
 public:
  TerminationHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::sigaddset(&held, s);
    ::sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~TerminationHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  TerminationHeld(const TerminationHeld&) = delete;
  TerminationHeld& operator=(const TerminationHeld&) = delete;

 private:
  sigset_t old_;
};

// No JSON text starts with this byte: while it stands first, the file is no
// JSON at all, never a mix of the old text and the new.
constexpr char kNotJson = '\0';

// Rewrites the regular file open on `fd`, of `oldSize` bytes, to hold the text
// in `iov` (of `size` bytes, at least one). Until the first byte of the new
// text is written, any failure leaves the file as it was, byte for byte. From
// then on the file starts with kNotJson until the new text is complete, its
// first byte written last.
int rewriteInPlace(int fd, std::vector<iovec> iov, std::size_t size, off_t oldSize) {
  // Leaves the file as it was, its size included: a failed reservation may
  // have grown it (ext4) or filled it with zeros (the C library's fallback).
  auto putBack = [&](int err, std::optional<char> oldFirst) {
    if (oldFirst) (void)writeByteAt(fd, *oldFirst, 0);
    (void)::ftruncate(fd, oldSize);
    return err;
  };
  int err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  // No reservation on this file system: the writes still tell.
  if (err == EOPNOTSUPP || err == EINVAL) err = 0;
  if (err != 0) return putBack(err, std::nullopt);

  std::optional<char> oldFirst;
  if (oldSize > 0) {
    char c;
    ssize_t n = ::pread(fd, &c, 1, 0);
    if (n != 1) return putBack(n < 0 ? errno : EIO, std::nullopt);
    oldFirst = c;
  }
  if ((err = writeByteAt(fd, kNotJson, 0)) != 0) return putBack(err, oldFirst);

  auto firstPiece = std::find_if(iov.begin(), iov.end(), [](const iovec& v) { return v.iov_len > 0; });
  const char newFirst = *static_cast<const char*>(firstPiece->iov_base);
  firstPiece->iov_base = static_cast<char*>(firstPiece->iov_base) + 1;
  if (--firstPiece->iov_len == 0) iov.erase(firstPiece);
  std::size_t written = 0;
  if ((err = writeVectors(fd, std::move(iov), 1, written)) != 0) {
    return written == 0 ? putBack(err, oldFirst) : err;
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return errno;
  return writeByteAt(fd, newFirst, 0);
}

}  // namespace

strfmt::MaybeError rewriteFile(const std::string& path, std::string_view text) {
  const std::string_view pieces[] = {text};
  return rewriteFile(path, std::span<const std::string_view>(pieces));
}

strfmt::MaybeError rewriteFile(const std::string& path, std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  std::vector<iovec> iov;
  iov.reserve(pieces.size());
  for (std::string_view p : pieces) {
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
    size += p.size();
  }
  int fd = detail::openPath(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return strfmt::Error{detail::pathError("open", path, errno)};
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // From the reservation to the last byte, a termination signal waits.
    TerminationHeld held;
    if (size == 0) {
      err = ::ftruncate(fd, 0) == 0 ? 0 : errno;
    } else {
      err = rewriteInPlace(fd, std::move(iov), size, st.st_size);
    }
    ::close(fd);
  } else {
    // A FIFO or a device, which cannot seek, takes the text as a stream from
    // where a fresh descriptor stands.
    std::size_t written = 0;
    err = writeVectors(fd, std::move(iov), std::nullopt, written);
    ::close(fd);
  }
  if (err != 0) return strfmt::Error{detail::pathError("write", path, err)};
  return std::nullopt;
}

}  // namespace iox
