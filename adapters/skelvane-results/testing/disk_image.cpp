/*
 * Makes images cheap to copy. punchZeroBlocks walks the image's data regions, found with
 * SEEK_DATA, in 1 MiB chunks and punches a hole over each all-zero 4 KiB block. copySparse sizes
 * the target, then copies only the data runs with copy_file_range, so holes stay holes. Both open
 * files through Fd and throw runtime_error carrying errno's text.
 */
#include "adapters/skelvane-results/testing/disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace diskimage {

namespace fs = std::filesystem;

namespace {

// Reads errno when it throws, so it must be called right after the failing call.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// An open descriptor, closed at the end of its scope.
class Fd {
 public:
  Fd(const fs::path& p, int flags, mode_t mode = 0) : fd_(::open(p.c_str(), flags | O_CLOEXEC, mode)) {
    if (fd_ < 0) fail("open " + p.string());
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

off_t sizeOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail("fstat");
  return st.st_size;
}

}  // namespace

void punchZeroBlocks(const fs::path& image) {
  constexpr std::size_t kBlock = 4096, kChunk = 1 << 20;
  Fd f(image, O_RDWR);
  const off_t size = sizeOf(f.get());
  std::vector<char> buf(kChunk);
  // lseek returns -1 once no data lies at or past `at`, which ends the walk.
  for (off_t at = ::lseek(f.get(), 0, SEEK_DATA); at >= 0 && at < size; at = ::lseek(f.get(), at, SEEK_DATA)) {
    const ssize_t n = ::pread(f.get(), buf.data(), kChunk, at);
    if (n <= 0) fail("read " + image.string());
    const auto got = static_cast<std::size_t>(n);
    // Only whole blocks count: with got = 10000, blocks at 0 and 4096 are checked and the last
    // 1808 bytes stay.
    for (std::size_t b = 0; b + kBlock <= got; b += kBlock) {
      if (std::all_of(&buf[b], &buf[b] + kBlock, [](char c) { return c == 0; }) &&
          ::fallocate(f.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at + static_cast<off_t>(b), kBlock) != 0) {
        return;  // a file system without holes: the image stays as it is
      }
    }
    at += n;
  }
}

void copySparse(const fs::path& from, const fs::path& to) {
  Fd in(from, O_RDONLY), out(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const off_t size = sizeOf(in.get());
  // Sizing first keeps the length when the source ends in a hole.
  if (::ftruncate(out.get(), size) != 0) fail("ftruncate " + to.string());
  for (off_t at = ::lseek(in.get(), 0, SEEK_DATA); at >= 0 && at < size; at = ::lseek(in.get(), at, SEEK_DATA)) {
    // Past the last data there is always a hole, so `end` is at most the file's size.
    const off_t end = ::lseek(in.get(), at, SEEK_HOLE);
    while (at < end) {
      off_t src = at, dst = at;
      const ssize_t n = ::copy_file_range(in.get(), &src, out.get(), &dst, static_cast<std::size_t>(end - at), 0);
      if (n <= 0) fail("copy " + from.string() + " to " + to.string());
      at += n;
    }
  }
}

}  // namespace diskimage
