#include "adapters/skelvane-results/testing/disk_image.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testutil/testutil.h"

namespace diskimage {

namespace fs = std::filesystem;

namespace {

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

ScratchSpace::ScratchSpace(const fs::path& at) : at_(at) {
  if (::mount("scratch", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0) {
    error_ = std::string("mount tmpfs: ") + std::strerror(errno);
  }
}

ScratchSpace::~ScratchSpace() {
  if (error_.empty() && ::umount2(at_.c_str(), 0) != 0) ::umount2(at_.c_str(), MNT_DETACH);
}

std::string makeFileSystem(const std::string& type, const fs::path& image, off_t size) {
  const std::string mkfs = testutil::findProgram("mkfs." + type);
  if (mkfs.empty()) return "mkfs." + type + " is missing";
  {
    Fd f(image, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::ftruncate(f.get(), size) != 0) fail("ftruncate " + image.string());
  }
  const std::vector<std::string> args = type == "ext4" ? std::vector<std::string>{"-q", "-F", "-b", "4096", image}
                                                       : std::vector<std::string>{"-q", "-f", image};
  const testutil::RunResult r = testutil::run(mkfs, args, {});
  return r.exitCode == 0 ? "" : "mkfs." + type + " failed: " + r.out + r.err;
}

void punchZeroBlocks(const fs::path& image) {
  constexpr std::size_t kBlock = 4096, kChunk = 1 << 20;
  Fd f(image, O_RDWR);
  const off_t size = sizeOf(f.get());
  std::vector<char> buf(kChunk);
  for (off_t at = ::lseek(f.get(), 0, SEEK_DATA); at >= 0 && at < size; at = ::lseek(f.get(), at, SEEK_DATA)) {
    const ssize_t n = ::pread(f.get(), buf.data(), kChunk, at);
    if (n <= 0) fail("read " + image.string());
    const auto got = static_cast<std::size_t>(n);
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
  if (::ftruncate(out.get(), size) != 0) fail("ftruncate " + to.string());
  for (off_t at = ::lseek(in.get(), 0, SEEK_DATA); at >= 0 && at < size; at = ::lseek(in.get(), at, SEEK_DATA)) {
    const off_t end = ::lseek(in.get(), at, SEEK_HOLE);
    while (at < end) {
      off_t src = at, dst = at;
      const ssize_t n = ::copy_file_range(in.get(), &src, out.get(), &dst, static_cast<std::size_t>(end - at), 0);
      if (n <= 0) fail("copy " + from.string() + " to " + to.string());
      at += n;
    }
  }
}

LoopDevice::LoopDevice(const fs::path& file) {
  const int backing = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (backing < 0 || control < 0) {
    error_ = (backing < 0 ? file.string() : std::string("/dev/loop-control")) + ": " + std::strerror(errno);
  }
  // Another test may take the free device first: then ask again.
  for (int attempt = 0; error_.empty() && path_.empty() && attempt < 50; ++attempt) {
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) {
      error_ = std::string("no free loop device: ") + std::strerror(errno);
      break;
    }
    const std::string device = "/dev/loop" + std::to_string(number);
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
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
  if (error_.empty() && path_.empty()) error_ = "every free loop device was taken";
  if (control >= 0) ::close(control);
  if (backing >= 0) ::close(backing);
}

LoopDevice::~LoopDevice() {
  if (fd_ >= 0) ::close(fd_);  // the last user: the device detaches itself
}

MountedImage::MountedImage(const fs::path& image, const fs::path& at, const std::string& type,
                           const std::string& options)
    : at_(at) {
  const LoopDevice loop(image);
  if (loop.path().empty()) {
    error_ = loop.error();
    return;
  }
  if (::mount(loop.path().c_str(), at.c_str(), type.c_str(), 0, options.empty() ? nullptr : options.c_str()) != 0) {
    error_ = "mount " + type + (options.empty() ? "" : " -o " + options) + ": " + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

bool MountedImage::unmount() {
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

}  // namespace diskimage
