// block-write-log IMAGE LOG MOUNTPOINT
//
// A FUSE file system of one file, /disk.img, that reads and writes IMAGE and
// appends to LOG every write and every flush in the order the kernel sends
// them: 'W', offset and length (8 bytes each, little-endian), the bytes | 'F',
// 0, 0. A loop device on /disk.img is then a disk whose every write is on
// record, which the crash replay plays back in part. Once mounted it prints
// "mounted" on standard output; it ends when MOUNTPOINT is unmounted.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The interface of libfuse 3.1 on.
#define FUSE_USE_VERSION 31
#include <fuse.h>

namespace {

int image = -1;
int logFile = -1;
constexpr char kDisk[] = "/disk.img";

// Appends one record, unbuffered: a record is in the log before the kernel
// learns that its write is done, so the log's length at any moment covers
// everything the disk has acknowledged. 0 or -errno.
int logRecord(char kind, std::uint64_t offset, const char* data, std::uint64_t length) {
  unsigned char head[17];
  head[0] = static_cast<unsigned char>(kind);
  for (int i = 0; i < 8; ++i) {
    head[1 + i] = static_cast<unsigned char>(offset >> (8 * i));
    head[9 + i] = static_cast<unsigned char>(length >> (8 * i));
  }
  iovec iov[2] = {{head, sizeof head}, {const_cast<char*>(data), length}};
  std::size_t left = sizeof head + length;
  int first = 0;
  while (left > 0) {
    const ssize_t n = ::writev(logFile, &iov[first], 2 - first);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    auto done = static_cast<std::size_t>(n);
    left -= done;
    while (first < 2 && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    if (first < 2) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
  return 0;
}

int getAttributes(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kDisk) != 0) return -ENOENT;
  struct stat backing {};
  if (::fstat(image, &backing) != 0) return -errno;
  st->st_mode = S_IFREG | 0644;
  st->st_nlink = 1;
  st->st_size = backing.st_size;
  return 0;
}

int openDisk(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kDisk) != 0) return -ENOENT;
  fi->direct_io = 1;  // no page cache here: every write of the loop device reaches us at once
  return 0;
}

int readDisk(const char*, char* buf, size_t size, off_t offset, fuse_file_info*) {
  const ssize_t n = ::pread(image, buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int writeDisk(const char*, const char* buf, size_t size, off_t offset, fuse_file_info*) {
  const ssize_t n = ::pwrite(image, buf, size, offset);
  if (n < 0) return -errno;
  if (int err = logRecord('W', static_cast<std::uint64_t>(offset), buf, static_cast<std::uint64_t>(n))) return err;
  return static_cast<int>(n);
}

int flushDisk(const char*, int, fuse_file_info*) { return logRecord('F', 0, nullptr, 0); }

int listRoot(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buf, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buf, "..", nullptr, 0, fuse_fill_dir_flags{});
  fill(buf, kDisk + 1, nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: block-write-log IMAGE LOG MOUNTPOINT\n");
    return 2;
  }
  image = ::open(argv[1], O_RDWR | O_CLOEXEC);
  logFile = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (image < 0 || logFile < 0) {
    std::perror(image < 0 ? argv[1] : argv[2]);
    return 1;
  }
  fuse_operations ops{};
  ops.getattr = getAttributes;
  ops.open = openDisk;
  ops.read = readDisk;
  ops.write = writeDisk;
  ops.fsync = flushDisk;
  ops.readdir = listRoot;
  char* args[] = {argv[0]};
  fuse_args fargs = FUSE_ARGS_INIT(1, args);
  fuse* f = fuse_new(&fargs, &ops, sizeof ops, nullptr);
  if (f == nullptr) return 1;
  if (fuse_mount(f, argv[3]) != 0) {
    fuse_destroy(f);
    return 1;
  }
  std::printf("mounted\n");
  std::fflush(stdout);
  const int loop = fuse_loop(f);  // one thread: requests are served, and logged, one at a time
  fuse_unmount(f);
  fuse_destroy(f);
  return loop == 0 ? 0 : 1;
}
