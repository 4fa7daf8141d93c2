// Reading a whole file into the process's own memory.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "lock.h"
#include "path.h"
#include "skelvane/iox/iox.h"

namespace skelvane::iox {
namespace {

FileResult failure(const char* op, const std::string& path, int err) {
  FileResult r;
  r.err = err;
  r.message = detail::pathError(op, path, err);
  return r;
}

std::size_t pageSize() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Room for a file whose size is unknown (a pipe, a device, /proc) at first.
constexpr std::size_t kUnknownSizeRoom = std::size_t{64} << 10;

}  // namespace

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    dropped_ = std::exchange(other.dropped_, 0);
  }
  return *this;
}

Buffer::~Buffer() { release(); }

void Buffer::release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  dropped_ = 0;
}

// Anonymous pages of the process's own, never a mapping of the file: they
// start page-aligned, so finished pages can be given back, and mremap grows
// them without a copy when a file turns out longer than it said.
int Buffer::reserve(std::size_t bytes) {
  const std::size_t page = pageSize();
  if (bytes > SIZE_MAX - page) return ENOMEM;
  bytes = (bytes + page - 1) / page * page;
  void* p = data_ == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, capacity_, bytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return errno;
  data_ = static_cast<char*>(p);
  capacity_ = bytes;
  return 0;
}

void Buffer::dropBefore(const char* p) {
  if (data_ == nullptr || p <= data_ || p > data_ + size_) return;
  const std::size_t page = pageSize();
  const std::size_t length = static_cast<std::size_t>(p - data_) / page * page;
  if (length > dropped_) {
    ::madvise(data_ + dropped_, length - dropped_, MADV_DONTNEED);
    dropped_ = length;
  }
}

namespace detail {

int readToEnd(int fd, std::size_t room, Buffer& into) {
  if (int err = into.reserve(room)) return err;
  for (;;) {
    if (into.size_ == into.capacity_) {
      if (int err = into.capacity_ > SIZE_MAX / 2 ? ENOMEM : into.reserve(into.capacity_ * 2)) return err;
    }
    ssize_t n = ::read(fd, into.data_ + into.size_, into.capacity_ - into.size_);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    into.size_ += static_cast<std::size_t>(n);
  }
}

}  // namespace detail

FileResult readFile(const std::string& path, FileLock lock) {
  const Descriptor fd(detail::openPath(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return failure("open", path, errno);
  struct stat st {};
  std::size_t room = kUnknownSizeRoom;
  const bool regular = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  // A file system without locks has the file read as it stands.
  if (regular && lock == FileLock::Shared && detail::lockWaiting(fd.get(), LOCK_SH) == 0) {
    (void)::fstat(fd.get(), &st);  // a rewrite that held the file may have changed its size
  }
  // One byte more than the size, so that the read that meets the end needs no
  // more room; a file that grows meanwhile is read on to its end.
  if (regular && st.st_size > 0) room = static_cast<std::size_t>(st.st_size) + 1;

  FileResult r;
  if (int err = detail::readToEnd(fd.get(), room, r.content)) return failure("read", path, err);
  return r;
}

}  // namespace skelvane::iox
