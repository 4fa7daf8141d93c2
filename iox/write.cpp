// Whole-buffer writing on file descriptors, and the process's standard streams.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "skelvane/iox/iox.h"

namespace skelvane::iox {

namespace {

// Waits until `fd` takes more bytes, or tells why it never will: a host may
// hand over a non-blocking pipe and read it late. Whatever poll reports, the
// next write tells what is wrong, so only a failing poll is an error.
int waitForRoom(int fd) {
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    if (::poll(&p, 1, -1) >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

int writeAll(int fd, std::string_view data) {
  for (;;) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (int err = waitForRoom(fd)) return err;
        continue;
      }
      return errno;
    }
    if (n == 0 && !data.empty()) return EIO;  // no progress: a short write is a failure
    data.remove_prefix(static_cast<std::size_t>(n));
    if (data.empty()) return 0;
  }
}

strfmt::MaybeError FdWriter::Write(std::string_view data) {
  if (int err = writeAll(fd_, data)) return strfmt::Error{"write " + name_ + ": " + strfmt::errnoText(err)};
  return std::nullopt;
}

Writer& standardOutput() {
  static FdWriter w(STDOUT_FILENO, "/dev/stdout");
  return w;
}

Writer& standardError() {
  static FdWriter w(STDERR_FILENO, "/dev/stderr");
  return w;
}

Writer& discard() {
  struct DiscardWriter : Writer {
    strfmt::MaybeError Write(std::string_view) override { return std::nullopt; }
  };
  static DiscardWriter w;
  return w;
}

}  // namespace skelvane::iox
