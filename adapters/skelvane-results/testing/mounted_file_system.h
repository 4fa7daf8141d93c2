// File systems mounted for a black-box test: tmpfs, an image made anew on a
// loop device (ext4, ext2, xfs, btrfs), or an overlay, each mounted through
// mounts.h. They need root and loop devices; a test says it skips when the
// host has none.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "adapters/skelvane-results/testing/mounts.h"

inline constexpr off_t kMiB = off_t{1} << 20;

// Runs a tool quietly; whether it succeeded.
inline bool runTool(const std::string& program, const std::vector<std::string>& args) {
  return testutil::run(program, args, {}).exitCode == 0;
}

// A file system of `size` bytes mounted for one test, unmounted at the end of
// its scope: a tmpfs, or an image made anew on a loop device (ext4 and ext2
// with 1 KiB blocks and no blocks kept for root, xfs, btrfs).
class MountedFileSystem {
 public:
  MountedFileSystem(const std::string& kind, const fs::path& at, off_t size)
      : kind_(kind), at_(at), mount_(mountNew(kind, at, size)) {}
  MountedFileSystem(const MountedFileSystem&) = delete;
  MountedFileSystem& operator=(const MountedFileSystem&) = delete;

  // Why it could not be mounted, or "".
  const std::string& unavailable() const { return mount_.error(); }

  // Fills the file system with one file until about `free` bytes are left
  // for an ordinary file, as statvfs counts them; returns that count. Where
  // the file system's own records take part of the room, a step that does not
  // fit is halved.
  off_t leaveFree(off_t free) const {
    const fs::path filler = at_ / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd < 0) return -1;
    off_t left = available(fd);
    for (int round = 0; round < 20 && std::abs(left - free) > kSlack; ++round) {
      if (left < free) {
        EXPECT_EQ(::ftruncate(fd, std::max<off_t>(0, sizeOf(fd) - (free - left))), 0);
      } else {
        for (off_t step = left - free; step >= kSlack && !grow(fd, step);) step /= 2;
      }
      left = available(fd);
    }
    ::close(fd);
    return left;
  }

 private:
  static constexpr off_t kSlack = 16 << 10;

  static mounts::Mount mountNew(const std::string& kind, const fs::path& at, off_t size) {
    fs::create_directory(at);
    if (::geteuid() != 0) return mounts::Mount::notMounted("not root");
    if (kind == "tmpfs") return mounts::Mount("tmpfs", at, "tmpfs", "size=" + std::to_string(size) + ",mode=0755");
    const fs::path image = at.string() + ".img";
    const std::vector<std::string> options =
        kind.starts_with("ext") ? std::vector<std::string>{"-b", "1024", "-m", "0"} : std::vector<std::string>{};
    if (std::string why = mounts::makeFileSystem(kind, image, size, options); !why.empty()) {
      return mounts::Mount::notMounted(std::move(why));
    }
    return mounts::mountImage(image, at, kind, "");
  }

  // Adds `bytes` to the file: reserved where the file system can, written
  // where not (ext2). Whether they all fit.
  static bool grow(int fd, off_t bytes) {
    const off_t at = sizeOf(fd);
    if (::fallocate(fd, 0, at, bytes) == 0) return true;
    if (errno != EOPNOTSUPP) return false;
    static const std::string zeros(1 << 20, '\0');
    for (off_t done = 0; done < bytes;) {
      const ssize_t n = ::pwrite(fd, zeros.data(), std::min<off_t>(bytes - done, kMiB), at + done);
      if (n <= 0) return false;
      done += n;
    }
    return true;
  }

  static off_t sizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
  }

  // Room for an ordinary file; btrfs counts what a truncation gave back only
  // once the file system is synced.
  off_t available(int fd) const {
    if (kind_ == "btrfs") ::syncfs(fd);
    struct statvfs s {};
    EXPECT_EQ(::fstatvfs(fd, &s), 0);
    return static_cast<off_t>(s.f_bavail * s.f_frsize);
  }

  std::string kind_;
  fs::path at_;
  mounts::Mount mount_;
};

// An overlay mounted at `at` for its scope: `lower` below, and above it the
// directory "upper" of `upperFileSystem`, with "work" beside it.
class MountedOverlay {
 public:
  MountedOverlay(const fs::path& lower, const fs::path& upperFileSystem, const fs::path& at)
      : mount_(mountNew(lower, upperFileSystem, at)) {}

  // Why it could not be mounted, or "".
  const std::string& unavailable() const { return mount_.error(); }

 private:
  static mounts::Mount mountNew(const fs::path& lower, const fs::path& upperFileSystem, const fs::path& at) {
    fs::create_directories(upperFileSystem / "upper");
    fs::create_directories(upperFileSystem / "work");
    fs::create_directory(at);
    return mounts::Mount("overlay", at, "overlay",
                         "lowerdir=" + lower.string() + ",upperdir=" + (upperFileSystem / "upper").string() +
                             ",workdir=" + (upperFileSystem / "work").string());
  }

  mounts::Mount mount_;
};
