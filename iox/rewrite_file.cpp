// Rewriting a whole file in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "iox/iox.h"
#include "iox/path.h"

namespace iox {

namespace {

// Writes the pieces in order with as few system calls as the kernel allows,
// continuing partial writes; returns 0 or the errno of the failure.
int writePieces(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> iov;
  iov.reserve(pieces.size());
  for (std::string_view p : pieces) {
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  }
  if (iov.empty()) return writeAll(fd, {});  // still one call, as for any write
  std::size_t first = 0;
  const auto maxPieces = static_cast<std::size_t>(IOV_MAX);
  while (first < iov.size()) {
    const std::size_t count = std::min(iov.size() - first, maxPieces);
    ssize_t n = ::writev(fd, &iov[first], static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: a short write is a failure
    auto done = static_cast<std::size_t>(n);
    while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    if (done > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
  return 0;
}

}  // namespace

strfmt::MaybeError rewriteFile(const std::string& path, std::string_view text) {
  const std::string_view pieces[] = {text};
  return rewriteFile(path, std::span<const std::string_view>(pieces));
}

strfmt::MaybeError rewriteFile(const std::string& path, std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  int fd = detail::openPath(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return strfmt::Error{detail::pathError("open", path, errno)};
  // A fresh descriptor stands at the start, so no seek is needed: a FIFO or a
  // device, which cannot seek, takes the text as a stream.
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  int err = regular ? ::posix_fallocate(fd, 0, static_cast<off_t>(size)) : 0;
  if (err == EOPNOTSUPP || err == EINVAL) err = 0;  // file systems without reservation, or no text
  if (err == 0) err = writePieces(fd, pieces);
  if (err == 0 && regular && ::ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
  ::close(fd);
  if (err != 0) return strfmt::Error{detail::pathError("write", path, err)};
  return std::nullopt;
}

}  // namespace iox
