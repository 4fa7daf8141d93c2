// File systems that tests mount, each mounted and unmounted one way: with
// system calls, no mount(8) or losetup(8). An image is made with mkfs and
// attached to a loop device of its own, which detaches itself at the unmount.
// They need root and loop devices; error() says why a mount is not there, so
// that a test can say why it skips.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace mounts {

// Moves this process into a mount namespace of its own, once: mounts made
// afterwards are seen by no other process, and the kernel takes them down
// with the process however it ends. Returns why it could not ("" when done
// or done before).
std::string enterPrivateMountNamespace();

// A file system mounted at `at` for the scope of this object (or until
// unmount()).
class Mount {
 public:
  // Mounts `source` of `type` at `at` with mount(2)'s `options` and `flags`.
  Mount(const std::string& source, const std::filesystem::path& at, const std::string& type,
        const std::string& options, unsigned long flags = 0);
  // Nothing mounted, for the reason `why`.
  static Mount notMounted(std::string why);
  ~Mount() { unmount(); }
  Mount(Mount&& other) noexcept;
  Mount& operator=(Mount&&) = delete;
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  // Why it is not mounted, or "".
  const std::string& error() const { return error_; }
  // Unmounts now, which writes back what is dirty; a file system still busy
  // after a while is detached. Whether it was unmounted (or nothing was
  // mounted).
  bool unmount();

 private:
  explicit Mount(std::string why) : error_(std::move(why)) {}

  std::filesystem::path at_;
  std::string error_;
  bool mounted_ = false;
};

// Makes a file system of `type` (mkfs.<type>: ext2, ext4, xfs, btrfs) in a
// new sparse image of `size` bytes at `image`, quietly and with mkfs's
// `options`; returns why not, or "".
std::string makeFileSystem(const std::string& type, const std::filesystem::path& image, off_t size,
                           const std::vector<std::string>& options = {});

// `image` on a loop device of its own, mounted at `at` with `type` and
// mount(2)'s `options`; the device detaches itself at the unmount. A free
// device that another process takes first is given up for the next one.
Mount mountImage(const std::filesystem::path& image, const std::filesystem::path& at, const std::string& type,
                 const std::string& options);

}  // namespace mounts
