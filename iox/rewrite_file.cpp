// Rewriting a whole file in place.
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "descriptor.h"
#include "lock.h"
#include "path.h"
#include "skelvane/iox/iox.h"

namespace skelvane::iox {

namespace {

// Writes the buffers in order with as few system calls as the kernel allows,
// continuing partial writes: from where the descriptor stands, or from
// `offset` on. The buffers are used up in place, so that nothing is copied or
// allocated while a file changes. Returns 0 or the errno of the failure.
int writeVectors(int fd, std::span<iovec> iov, std::optional<off_t> offset) {
  if (iov.empty()) return offset ? 0 : writeAll(fd, {});  // a stream still gets one call
  off_t at = offset.value_or(0);
  std::size_t first = 0;
  const auto maxPieces = static_cast<std::size_t>(IOV_MAX);
  while (first < iov.size()) {
    const int count = static_cast<int>(std::min(iov.size() - first, maxPieces));
    ssize_t n = offset ? ::pwritev(fd, &iov[first], count, at) : ::writev(fd, &iov[first], count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: a short write is a failure
    at += n;
    auto done = static_cast<std::size_t>(n);
    while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    if (done > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
  return 0;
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

// A text to write, in pieces none of which is empty; writing uses them up.
struct Text {
  std::vector<iovec> iov;
  std::size_t size = 0;
};

// The regular file that the rewrite holds open for reading, and locked.
class HeldFile {
 public:
  HeldFile(int fd, const std::string& path) : fd_(fd), path_(path) {
    constexpr char kPrefix[] = "/proc/self/fd/";
    std::copy(kPrefix, kPrefix + sizeof kPrefix - 1, self_);
    *std::to_chars(self_ + sizeof kPrefix - 1, self_ + sizeof self_ - 1, fd).ptr = '\0';
  }
  int fd() const { return fd_; }

  // The file opened again for writing, with `flags` (O_TRUNC or 0), or -1
  // with errno: through /proc/self/fd, which names the file itself, so that
  // a file put at the path meanwhile is never the one cut; without /proc,
  // through the path, as long as it names the same file, and cut only then.
  // Nothing is allocated.
  int openForWriting(int flags) const {
    const int w = ::open(self_, O_WRONLY | O_CLOEXEC | flags);
    if (w >= 0 || errno != ENOENT) return w;
    const int viaPath = detail::openPath(path_, O_WRONLY | O_CLOEXEC);
    if (viaPath < 0) return -1;
    struct stat named {}, held {};
    int err = 0;
    if (::fstat(viaPath, &named) != 0 || ::fstat(fd_, &held) != 0) {
      err = errno;
    } else if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
      err = ESTALE;
    } else if ((flags & O_TRUNC) != 0 && ::ftruncate(viaPath, 0) != 0) {
      err = errno;
    }
    if (err == 0) return viaPath;
    ::close(viaPath);
    errno = err;
    return -1;
  }

  // The file's size now, or -1.
  off_t size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  }

 private:
  int fd_;
  const std::string& path_;
  char self_[32];
};

// The least slack a rewrite keeps for the file system's own records.
constexpr off_t kLeastSlack = off_t{4} << 10;

// The room, in bytes, that the file system of `fd` shows free for an
// ordinary file. A file system that keeps no count (one that shows no
// blocks at all, as some FUSE file systems do) is taken to have room: its
// writes tell.
off_t freeRoom(int fd) {
  constexpr off_t kUnknown = std::numeric_limits<off_t>::max();
  struct statvfs fs {};
  if (::fstatvfs(fd, &fs) != 0 || fs.f_frsize == 0 || fs.f_blocks == 0) return kUnknown;
  const auto most = static_cast<fsblkcnt_t>(kUnknown) / fs.f_frsize;
  return static_cast<off_t>(std::min(fs.f_bavail, most) * fs.f_frsize);
}

bool onTmpfs(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// Reserves `length` bytes past `offset`, the end of the file, leaving its
// size as it is; 0 or the errno. A file system that cannot reserve has its
// writes tell instead.
int reserve(int fd, off_t offset, off_t length) {
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length) != 0) {
    if (errno == EINTR) continue;
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
  }
  return 0;
}

// After a cut that failed: a file system that dropped the end of the file
// before it failed (btrfs) gets the old text back over what it kept. The
// file holds old bytes alone, so the write cannot mix two texts.
void mendFailedCut(const HeldFile& file, int out, std::span<iovec> old, off_t oldSize) {
  if (file.size() == oldSize) return;
  detail::Descriptor opened;
  if (out < 0) {
    opened.reset(file.openForWriting(0));
    out = opened.get();
  }
  if (out >= 0) (void)writeVectors(out, old, 0);
}

// After a failed write: the file is cut again and the old text written back.
// Should the cut fail, the file keeps the start of the new text, which is no
// JSON: the old text written over it could leave the start of one text
// before the rest of the other.
void writeBack(int out, std::span<iovec> old) {
  if (::ftruncate(out, 0) == 0) (void)writeVectors(out, old, 0);
}

// Where a rewrite failed: the operation ("open" for writing, "read" the old
// text, or "write") and the errno, 0 on success.
struct Failure {
  const char* op = "write";
  int err = 0;
};

// Rewrites the regular file held, whose status after locking is `st`, to
// hold `text`, ending as the old text or the whole new one; see rewriteFile.
Failure rewriteRegular(const HeldFile& file, const struct stat& st, Text& text) {
  Buffer old;
  if (st.st_size > 0) {
    if (int err = detail::readToEnd(file.fd(), static_cast<std::size_t>(st.st_size) + 1, old)) return {"read", err};
  }
  const auto oldSize = static_cast<off_t>(old.size());
  iovec oldPiece{const_cast<char*>(old.view().data()), old.size()};
  const std::span<iovec> oldText(&oldPiece, old.size() > 0 ? 1 : 0);
  const auto size = static_cast<off_t>(text.size);

  // Room is made sure of before anything changes, so that a text that cannot
  // fit is refused while the file is whole: once a quota is met, a
  // copy-on-write file system refuses even to cut the file, and the old
  // text, once cut, may not fit again. What the file holds needs no room, as
  // the cut gives it back; but the file system's records of where a text
  // lies (an extent tree, a worst case that xfs sets aside) may take more
  // room for a text written anew than the old text's took. So the room
  // needed is the growth or, where that is less, a slack for those records
  // less what a shrinking text gives back.
  const off_t change = size - oldSize;
  const off_t slack = std::max(kLeastSlack, std::max(size, oldSize) / 1024);
  const off_t needed = std::max(change, slack + std::min<off_t>(change, 0));
  // A text that grows the file has the room reserved past the old end, as a
  // quota shows in no count of free room. Else the file system's count of
  // free room tells; so it does on tmpfs, which keeps no records beside the
  // text and never refuses a cut, and where a reservation would only fill
  // every page with zeros once more.
  const bool reserves = change > 0 && !onTmpfs(file.fd());
  const off_t free = reserves ? 0 : freeRoom(file.fd());
  if (!reserves && needed > free) return {"write", ENOSPC};
  // A text that needs no reservation is cut by an open that truncates, with
  // no descriptor for writing open before, so that an overlay copies nothing
  // of the old file up, as long as the file system shows room for the new
  // text beside the old one: an overlay gives nothing back when it cuts a
  // file of its lower layer. Without that room, the file is opened for
  // writing first, which copies such a file up and fails, the file
  // untouched, where the new text would not fit.
  const bool cutAsItOpens = !reserves && free - slack >= size;
  // From the first change of the file (its times, as it is reserved room or
  // copied up) to the last byte, a signal waits; nothing is allocated.
  SignalsHeld held;
  detail::Descriptor out;
  if (!cutAsItOpens) {
    out.reset(file.openForWriting(0));
    if (out.get() < 0) return {"open", errno};
  }
  if (reserves) {
    if (int err = reserve(out.get(), oldSize, needed)) {
      (void)::ftruncate(out.get(), oldSize);  // gives back what was reserved
      return {"write", err};
    }
  }

  if (out.get() >= 0) {
    if (::ftruncate(out.get(), 0) != 0) {
      const int err = errno;
      mendFailedCut(file, out.get(), oldText, oldSize);
      return {"write", err};
    }
  } else {
    const int w = file.openForWriting(O_TRUNC);
    if (w < 0) {
      const int err = errno;
      mendFailedCut(file, -1, oldText, oldSize);
      return {"open", err};
    }
    out.reset(w);
  }
  if (int err = writeVectors(out.get(), text.iov, 0)) {
    writeBack(out.get(), oldText);
    return {"write", err};
  }
  return {};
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
  // Opened for reading: a file that is not rewritten after all (no room for
  // its growth, a lock that cannot be had) has had no descriptor for writing,
  // which an overlay would answer by copying the whole file up. A FIFO opened
  // so does not wait for a writer.
  struct stat st {};
  int lockErr = 0;
  detail::Descriptor fd(
      detail::openAndLock(path, O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666, LOCK_EX, st, lockErr));
  if (fd.get() < 0) return strfmt::Error{detail::pathError("open", path, errno)};
  if (!S_ISREG(st.st_mode)) {
    // A FIFO or a device, which cannot seek, takes the text as a stream from
    // where a fresh descriptor stands.
    fd.reset(detail::openPath(path, O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) return strfmt::Error{detail::pathError("open", path, errno)};
    if (int err = writeVectors(fd.get(), text.iov, std::nullopt)) {
      return strfmt::Error{detail::pathError("write", path, err)};
    }
    return std::nullopt;
  }
  // Without locks on this file system, or past the wait for another holder,
  // the rewrite goes on as it would alone.
  if (lockErr != 0 && unlocked != nullptr) *unlocked = detail::lockFailure(path, lockErr);
  // The message of a failure has its room before the file changes, so that
  // the failure is told whatever memory is left.
  std::string message;
  message.reserve(path.size() + 128);
  const Failure failure = rewriteRegular(HeldFile(fd.get(), path), st, text);
  if (failure.err == 0) return std::nullopt;
  detail::appendPathError(message, failure.op, path, failure.err);
  return strfmt::Error{std::move(message)};
}

}  // namespace skelvane::iox
