// Reading a whole file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "iox/iox.h"
#include "iox/path.h"

namespace iox {
namespace {

FileResult failure(const char* op, const std::string& path, int err) {
  FileResult r;
  r.err = err;
  r.message = detail::pathError(op, path, err);
  return r;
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
  int fd = detail::openPath(path, O_RDONLY | O_CLOEXEC);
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

}  // namespace iox
