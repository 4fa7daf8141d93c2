// File systems mounted for a test: tmpfs, or an image on a loop device made
// anew (ext4, ext2, xfs, btrfs), and the tools that make them. They need root
// and loop devices; a test says it skips when the host has none.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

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
  MountedFileSystem(const std::string& kind, const fs::path& at, off_t size) : kind_(kind), at_(at) {
    fs::create_directory(at_);
    if (::geteuid() != 0) {
      unavailable_ = "not root";
      return;
    }
    if (kind == "tmpfs") {
      const std::string options = "size=" + std::to_string(size) + ",mode=0755";
      if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) != 0) unavailable_ = std::strerror(errno);
    } else {
      const std::string image = at_.string() + ".img";
      writeText(image, "");
      fs::resize_file(image, static_cast<std::uintmax_t>(size));
      const std::string mkfs = testutil::findProgram("mkfs." + kind), mount = testutil::findProgram("mount");
      const std::vector<std::string> options =
          kind.starts_with("ext") ? std::vector<std::string>{"-q", "-F", "-b", "1024", "-m", "0", image}
                                  : std::vector<std::string>{"-q", "-f", image};
      if (mkfs.empty() || mount.empty()) {
        unavailable_ = "mkfs." + kind + " or mount is missing";
      } else if (!runTool(mkfs, options)) {
        unavailable_ = "mkfs." + kind + " failed";
      } else if (!mountLoop(mount, image)) {
        unavailable_ = "cannot mount a loop device";
      }
    }
    mounted_ = unavailable_.empty();
  }
  ~MountedFileSystem() {
    // The loop device goes with the mount (mount sets it up to clear itself).
    if (mounted_ && ::umount2(at_.c_str(), 0) != 0) ::umount2(at_.c_str(), MNT_DETACH);
  }
  MountedFileSystem(const MountedFileSystem&) = delete;
  MountedFileSystem& operator=(const MountedFileSystem&) = delete;

  // Why it could not be mounted, or "".
  const std::string& unavailable() const { return unavailable_; }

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

  // Mounts `image` on a free loop device; a device that another test takes
  // meanwhile is tried again.
  bool mountLoop(const std::string& mount, const std::string& image) const {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (runTool(mount, {"-o", "loop", image, at_.string()})) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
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
  std::string unavailable_;
  bool mounted_ = false;
};

// An overlay mounted at `at` for its scope: `lower` below, and above it the
// directory "upper" of `upperFileSystem`, with "work" beside it.
class MountedOverlay {
 public:
  MountedOverlay(const fs::path& lower, const fs::path& upperFileSystem, const fs::path& at) : at_(at) {
    fs::create_directories(upperFileSystem / "upper");
    fs::create_directories(upperFileSystem / "work");
    fs::create_directory(at_);
    const std::string options = "lowerdir=" + lower.string() + ",upperdir=" + (upperFileSystem / "upper").string() +
                                ",workdir=" + (upperFileSystem / "work").string();
    if (::mount("overlay", at_.c_str(), "overlay", 0, options.c_str()) != 0) {
      unavailable_ = std::string("cannot mount an overlay: ") + std::strerror(errno);
    }
    mounted_ = unavailable_.empty();
  }
  ~MountedOverlay() {
    if (mounted_ && ::umount2(at_.c_str(), 0) != 0) ::umount2(at_.c_str(), MNT_DETACH);
  }
  MountedOverlay(const MountedOverlay&) = delete;
  MountedOverlay& operator=(const MountedOverlay&) = delete;

  // Why it could not be mounted, or "".
  const std::string& unavailable() const { return unavailable_; }

 private:
  fs::path at_;
  std::string unavailable_;
  bool mounted_ = false;
};
