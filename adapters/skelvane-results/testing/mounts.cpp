#include "adapters/skelvane-results/testing/mounts.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testutil/testutil.h"

namespace mounts {

namespace fs = std::filesystem;

namespace {

void pause(int millis) { std::this_thread::sleep_for(std::chrono::milliseconds(millis)); }

// A path of /proc/self/mountinfo, whose spaces and the like are octal escapes.
std::string unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// A new mount namespace starts with a copy of every mount there was, other
// tests' too, and a copy keeps a file system alive after its owner unmounts
// it: the owner's next mount of the same image through the same loop device
// would get the old file system back. So the copies of the mounts in the
// temporary directory, where tests mount, and of loop devices anywhere go,
// but for those that hold this test's own program or working directory.
void detachOthersMounts() {
  const std::string temp = fs::temp_directory_path().string() + "/";
  const std::string own[] = {fs::current_path().string() + "/", fs::read_symlink("/proc/self/exe").string()};
  auto holdsOwn = [&](const std::string& at) {
    return std::any_of(std::begin(own), std::end(own), [&](const std::string& p) { return p.starts_with(at + "/"); });
  };
  std::istringstream lines(testutil::readText("/proc/self/mountinfo"));
  std::vector<std::string> detach;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, at, field;
    fields >> id >> parent >> device >> root >> at;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    at = unescape(at);
    if ((at.starts_with(temp) || source.starts_with("/dev/loop")) && !holdsOwn(at)) detach.push_back(at);
  }
  // The innermost first: mountinfo lists a mount after the one it sits on.
  for (auto it = detach.rbegin(); it != detach.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
}

// A loop device on a file, detached when its last user closes it: this
// object, and a mount of it, which holds it until the unmount.
class LoopDevice {
 public:
  explicit LoopDevice(const fs::path& file);
  ~LoopDevice() {
    if (fd_ >= 0) ::close(fd_);  // the last user: the device detaches itself
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  // The device's path, or "" when it could not be attached (see error()).
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string path_, error_;
};

LoopDevice::LoopDevice(const fs::path& file) {
  const int backing = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (backing < 0 || control < 0) {
    error_ = (backing < 0 ? file.string() : std::string("/dev/loop-control")) + ": " + std::strerror(errno);
  }
  // Another process may take the free device first: then ask again.
  std::string lastTry = "every free loop device was taken";
  for (int attempt = 0; error_.empty() && path_.empty() && attempt < 50; ++attempt) {
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) {
      error_ = std::string("no free loop device: ") + std::strerror(errno);
      break;
    }
    const std::string device = "/dev/loop" + std::to_string(number);
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      lastTry = device + ": " + std::strerror(errno);
      pause(10);
      continue;
    }
    loop_config config{};
    config.fd = static_cast<__u32>(backing);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
      fd_ = fd;
      path_ = device;
    } else {
      ::close(fd);
      if (errno != EBUSY) error_ = "attach " + device + ": " + std::strerror(errno);
    }
  }
  if (error_.empty() && path_.empty()) error_ = lastTry;
  if (control >= 0) ::close(control);
  if (backing >= 0) ::close(backing);
}

}  // namespace

std::string enterPrivateMountNamespace() {
  static const std::string error = [] {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // Private from the root down: no mount of ours reaches the namespace we came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    }
    detachOthersMounts();
    return std::string();
  }();
  return error;
}

Mount::Mount(const std::string& source, const fs::path& at, const std::string& type, const std::string& options,
             unsigned long flags)
    : at_(at) {
  if (::mount(source.c_str(), at.c_str(), type.c_str(), flags, options.empty() ? nullptr : options.c_str()) != 0) {
    error_ = "mount " + type + (options.empty() ? "" : " -o " + options) + ": " + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

Mount Mount::notMounted(std::string why) { return Mount(std::move(why)); }

Mount::Mount(Mount&& other) noexcept
    : at_(std::move(other.at_)), error_(std::move(other.error_)), mounted_(std::exchange(other.mounted_, false)) {}

bool Mount::unmount() {
  if (!mounted_) return true;
  mounted_ = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::umount2(at_.c_str(), 0) == 0) return true;
    if (errno != EBUSY) break;
    pause(20);
  }
  ::umount2(at_.c_str(), MNT_DETACH);
  return false;
}

std::string makeFileSystem(const std::string& type, const fs::path& image, off_t size,
                           const std::vector<std::string>& options) {
  const std::string mkfs = testutil::findProgram("mkfs." + type);
  if (mkfs.empty()) return "mkfs." + type + " is missing";
  const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, size) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("create " + image.string() + ": " + std::strerror(err));
  }
  ::close(fd);
  // Quiet, and made over whatever the file held: mke2fs and the others spell "force" differently.
  std::vector<std::string> args{"-q", type.starts_with("ext") ? "-F" : "-f"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(image.string());
  const testutil::RunResult r = testutil::run(mkfs, args, {});
  return r.exitCode == 0 ? "" : "mkfs." + type + " failed: " + r.out + r.err;
}

Mount mountImage(const fs::path& image, const fs::path& at, const std::string& type, const std::string& options) {
  // The device is closed once mounted: the mount holds it until the unmount.
  const LoopDevice loop(image);
  if (loop.path().empty()) return Mount::notMounted(loop.error());
  return Mount(loop.path(), at, type, options);
}

}  // namespace mounts
