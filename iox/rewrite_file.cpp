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

#include "lock.h"
#include "path.h"
#include "skelvane/iox/iox.h"

namespace skelvane::iox {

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

// Holds back every signal that can be held for its lifetime (the kernel
// holds neither SIGKILL nor SIGSTOP, and a fault of the process's own is
// delivered all the same); one that arrives meanwhile takes effect, with its
// usual action, when the mask is restored.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// No JSON text starts with this byte: while it stands first, the file is no
// JSON at all, never a mix of the old text and the new.
constexpr char kNotJson = '\0';

// A text to write, in pieces none of which is empty.
struct Text {
  std::vector<iovec> iov;
  std::size_t size = 0;

  char first() const { return *static_cast<const char*>(iov.front().iov_base); }
  // Writes all but the first byte, from offset 1 on; 0 or the errno.
  int writeRest(int fd) const {
    std::vector<iovec> rest = iov;
    rest.front().iov_base = static_cast<char*>(rest.front().iov_base) + 1;
    if (--rest.front().iov_len == 0) rest.erase(rest.begin());
    std::size_t written = 0;
    return writeVectors(fd, std::move(rest), 1, written);
  }
};

// Lack of room: cutting the file first, as a plain rewrite does, may give
// back what an overwrite in place lacks.
bool noRoom(int err) { return err == ENOSPC || err == EDQUOT; }

// Overwrites the file of `oldSize` bytes with `text` (at least one byte),
// first byte last. `changed` tells whether the file was touched: the first
// write puts kNotJson first, and it stays first until the new text is whole.
int overwrite(int fd, const Text& text, off_t oldSize, bool& changed) {
  changed = false;
  if (int err = writeByteAt(fd, kNotJson, 0)) return err;
  changed = true;
  if (int err = text.writeRest(fd)) return err;
  if (static_cast<off_t>(text.size) < oldSize && ::ftruncate(fd, static_cast<off_t>(text.size)) != 0) return errno;
  return writeByteAt(fd, text.first(), 0);
}

// Cuts the file to nothing and writes `text` in order, as a plain rewrite
// does: until it is whole, the file holds a start of it and nothing else,
// never a mix of two texts. No byte is written twice, so a copy-on-write file
// system needs room for `text` once and no more.
int cutAndWrite(int fd, const Text& text) {
  if (::ftruncate(fd, 0) != 0) return errno;
  std::size_t written = 0;
  return writeVectors(fd, text.iov, 0, written);
}

// Where a rewrite failed: the operation ("read" the old text, or "write")
// and the errno, 0 on success.
struct Failure {
  const char* op = "write";
  int err = 0;
};

// Rewrites the regular file open on `fd`, which this process holds (or which
// cannot be locked), to hold `text`, ending as the old text or the whole new
// one; see rewriteFile.
Failure rewriteRegular(int fd, const Text& text) {
  if (text.size == 0) {
    SignalsHeld held;
    return {"write", ::ftruncate(fd, 0) == 0 ? 0 : errno};
  }
  // Taken once the lock is held: another rewrite may have changed both.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {"read", errno};
  Buffer old;
  if (st.st_size > 0) {
    if (int err = detail::readToEnd(fd, static_cast<std::size_t>(st.st_size) + 1, old)) return {"read", err};
  }
  const auto oldSize = static_cast<off_t>(old.size());
  const iovec oldPiece{const_cast<char*>(old.view().data()), old.size()};
  const Text oldText{old.size() > 0 ? std::vector<iovec>{oldPiece} : std::vector<iovec>{}, old.size()};

  // From the first change to the last byte, a signal waits.
  SignalsHeld held;
  const auto size = static_cast<off_t>(text.size);
  if (size > oldSize) {
    // Room for the growth only: what the file holds already is overwritten
    // in place, and a reservation over it would ask for room in proportion
    // to its length (xfs) or promise nothing (a copy-on-write file system).
    int err = ::posix_fallocate(fd, oldSize, size - oldSize);
    // No reservation on this file system: the writes still tell.
    if (err == EOPNOTSUPP || err == EINVAL) err = 0;
    // A failed reservation may have grown the file (ext4) or filled it with
    // zeros (the C library's fallback): its old length is put back.
    if (err != 0) {
      (void)::ftruncate(fd, oldSize);
      return {"write", err};
    }
  }
  bool changed = false;
  const int err = overwrite(fd, text, oldSize, changed);
  if (err == 0) return {};
  if (!changed && !noRoom(err)) {
    (void)::ftruncate(fd, oldSize);
    return {"write", err};
  }
  // The overwrite failed half-way, or had no room for its start: the plain
  // rewrite, which gives the old blocks back first, and failing that the old
  // text again. Either ends the file as a whole text.
  if (cutAndWrite(fd, text) == 0) return {};
  (void)cutAndWrite(fd, oldText);
  return {"write", err};
}

}  // namespace

strfmt::MaybeError rewriteFile(const std::string& path, std::string_view text, std::string* unlocked) {
  const std::string_view pieces[] = {text};
  return rewriteFile(path, std::span<const std::string_view>(pieces), unlocked);
}

strfmt::MaybeError rewriteFile(const std::string& path, std::span<const std::string_view> pieces,
                               std::string* unlocked) {
  Text text;
  text.iov.reserve(pieces.size());
  for (std::string_view p : pieces) {
    if (!p.empty()) text.iov.push_back({const_cast<char*>(p.data()), p.size()});
    text.size += p.size();
  }
  int fd = detail::openPath(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return strfmt::Error{detail::pathError("open", path, errno)};
  struct stat st {};
  Failure failure;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Rewrites by processes at once follow one another; without locks on
    // this file system, the rewrite goes on as it would alone.
    if (int err = detail::lockWaiting(fd, LOCK_EX); err != 0 && unlocked != nullptr) {
      *unlocked = detail::pathError("lock", path, err);
    }
    failure = rewriteRegular(fd, text);
  } else {
    // A FIFO or a device, which cannot seek, takes the text as a stream from
    // where a fresh descriptor stands.
    std::size_t written = 0;
    failure.err = writeVectors(fd, std::move(text.iov), std::nullopt, written);
  }
  ::close(fd);
  if (failure.err != 0) return strfmt::Error{detail::pathError(failure.op, path, failure.err)};
  return std::nullopt;
}

}  // namespace skelvane::iox
