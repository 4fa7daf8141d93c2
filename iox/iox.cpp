#include "iox/iox.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace iox {

int writeAll(int fd, std::string_view data) {
  for (;;) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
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

namespace {

std::string pathError(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + strfmt::errnoText(err);
}

FileResult failure(const char* op, const std::string& path, int err) {
  FileResult r;
  r.err = err;
  r.message = pathError(op, path, err);
  return r;
}

// open(2) for a path that may come from anywhere: the system would read a C
// string and so a different, shorter path.
int openPath(const std::string& path, int flags, mode_t mode = 0) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  return ::open(path.c_str(), flags, mode);
}

}  // namespace

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    dropped_ = std::exchange(other.dropped_, 0);
  }
  return *this;
}

Buffer::~Buffer() { release(); }

void Buffer::release() {
  if (mapped_) {
    ::munmap(data_, size_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
  dropped_ = 0;
}

void Buffer::dropBefore(const char* p) {
  if (!mapped_ || p <= data_ || p > data_ + size_) return;
  auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t length = static_cast<std::size_t>(p - data_) / page * page;
  if (length > dropped_) {
    ::madvise(data_ + dropped_, length - dropped_, MADV_DONTNEED);
    dropped_ = length;
  }
}

namespace {
// Below this a plain read costs as little as a mapping.
constexpr std::size_t kMapAtLeast = std::size_t{4} << 20;
}  // namespace

FileResult readFile(const std::string& path) {
  int fd = openPath(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure("open", path, errno);
  struct stat st {};
  std::size_t capacity = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) capacity = static_cast<std::size_t>(st.st_size);

  FileResult r;
  if (capacity >= kMapAtLeast) {
    void* p = ::mmap(nullptr, capacity, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      ::close(fd);
      r.content.data_ = static_cast<char*>(p);
      r.content.size_ = capacity;
      r.content.mapped_ = true;
      return r;
    }
  }
  capacity += 512;  // room to notice growth and end of file in one more read

  std::unique_ptr<char[]> data(new char[capacity]);
  std::size_t size = 0;
  for (;;) {
    if (size == capacity) {
      std::size_t grown = capacity * 2;
      std::unique_ptr<char[]> bigger(new char[grown]);
      std::copy(data.get(), data.get() + size, bigger.get());
      data = std::move(bigger);
      capacity = grown;
    }
    ssize_t n = ::read(fd, data.get() + size, capacity - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return failure("read", path, err);
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  r.content.data_ = data.release();
  r.content.size_ = size;
  return r;
}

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
  int fd = openPath(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return strfmt::Error{pathError("open", path, errno)};
  // A fresh descriptor stands at the start, so no seek is needed: a FIFO or a
  // device, which cannot seek, takes the text as a stream.
  struct stat st {};
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  int err = regular ? ::posix_fallocate(fd, 0, static_cast<off_t>(size)) : 0;
  if (err == EOPNOTSUPP || err == EINVAL) err = 0;  // file systems without reservation, or no text
  if (err == 0) err = writePieces(fd, pieces);
  if (err == 0 && regular && ::ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
  ::close(fd);
  if (err != 0) return strfmt::Error{pathError("write", path, err)};
  return std::nullopt;
}

}  // namespace iox
