// Disk images for tests that mount file systems many times over: made with
// mkfs, attached to loop devices and mounted with system calls alone (no
// mount(8) or losetup(8) per mount), inside a mount namespace of the test's
// own so that nothing stays mounted when a test fails or is killed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace diskimage {

// Moves this process into a mount namespace of its own, once: mounts made
// afterwards are seen by no other process, and the kernel takes them down
// with the process however it ends. Returns why it could not ("" when done
// or done before).
std::string enterPrivateMountNamespace();

// A tmpfs mounted at `at` for the images of one test: held in memory, and
// gone with the mount namespace, however the test ends.
class ScratchSpace {
 public:
  explicit ScratchSpace(const std::filesystem::path& at);
  ~ScratchSpace();
  ScratchSpace(const ScratchSpace&) = delete;
  ScratchSpace& operator=(const ScratchSpace&) = delete;
  // Why it is not mounted, or "".
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path at_;
  std::string error_;
};

// Makes a file system of `type` (ext4 with 4 KiB blocks, xfs, btrfs) in a new
// sparse image of `size` bytes at `image`; returns why not, or "".
std::string makeFileSystem(const std::string& type, const std::filesystem::path& image, off_t size);

// Turns every block of zeros in `image` into a hole, so that copying it
// costs what it holds, not what it measures.
void punchZeroBlocks(const std::filesystem::path& image);

// Copies `from` to a new `to` of the same size, skipping its holes.
void copySparse(const std::filesystem::path& from, const std::filesystem::path& to);

// A loop device on a file, detached when its last user closes it: this
// object, and a mount of it, which holds it until the unmount.
class LoopDevice {
 public:
  explicit LoopDevice(const std::filesystem::path& file);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  // The device's path, or "" when it could not be attached (see error()).
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string path_, error_;
};

// `image` on a loop device mounted at `at` with `type` and `options`;
// unmounted at the end of the scope, which writes back what is dirty.
class MountedImage {
 public:
  MountedImage(const std::filesystem::path& image, const std::filesystem::path& at, const std::string& type,
               const std::string& options);
  ~MountedImage() { unmount(); }
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;
  // Why it is not mounted, or "".
  const std::string& error() const { return error_; }
  // Unmounts now; whether that worked (or nothing was mounted).
  bool unmount();

 private:
  std::filesystem::path at_;
  std::string error_;
  bool mounted_ = false;
};

}  // namespace diskimage
