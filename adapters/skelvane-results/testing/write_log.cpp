/*
 * Starts a block-write-log server and reads back the log it writes. The constructor forks and
 * execs the logger with its standard output on a pipe and its standard error in the log's path
 * plus ".stderr". The image counts as served only once the line "mounted" arrives; otherwise
 * error() holds that stderr text. logged() gives the log's current length, which a test can pass
 * to readLog as `from` or `to` to take one step's records. stop() unmounts, waits for the server
 * and says whether it ended cleanly.
 */
#include "adapters/skelvane-results/testing/write_log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "testutil/testutil.h"

namespace writelog {

namespace fs = std::filesystem;

namespace {

// The value is built from the highest byte down, so the byte at `at` lands in the low 8 bits:
// bytes 01 02 then six zeros give 0x0201. The caller has already checked that 8 bytes remain.
std::uint64_t littleEndian(const std::string& text, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
  return v;
}

// Waits up to `millis` for `pid` to end; whether it did.
bool ended(pid_t pid, int millis) {
  // Polls every 10 ms without blocking, so 10000 ms is up to 1001 polls. Only an exit with status
  // 0 counts; a nonzero exit or a death by signal gives false at once.
  for (int waited = 0; waited <= millis; waited += 10) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

std::vector<Record> readLog(const fs::path& log, std::size_t pieceSize, std::uint64_t from, std::uint64_t to) {
  // A record head is a kind byte, an 8-byte offset at byte 1 and an 8-byte length at byte 9, so 1
  // + 8 + 8 bytes.
  constexpr std::size_t kHead = 17;
  std::string text = testutil::readText(log);
  // The text is cut at `to` first, so a record that straddles `to` fails as cut short instead of
  // being read past the bound.
  if (to < text.size()) text.resize(static_cast<std::size_t>(to));
  std::vector<Record> records;
  for (std::size_t at = static_cast<std::size_t>(from); at < text.size();) {
    if (text.size() - at < kHead) throw std::runtime_error(log.string() + ": a record cut short");
    const char kind = text[at];
    const std::uint64_t offset = littleEndian(text, at + 1);
    const auto length = static_cast<std::size_t>(littleEndian(text, at + 9));
    at += kHead;
    if (kind == 'F') {
      // A flush carries no data: its offset and length fields are read but not used.
      records.push_back({true, 0, {}});
      continue;
    }
    if (kind != 'W' || text.size() - at < length) throw std::runtime_error(log.string() + ": a record cut short");
    // A write of length 10000 with pieceSize 4096 gives pieces at offset, offset+4096 and
    // offset+8192, of 4096, 4096 and 1808 bytes. A zero-length write gives no record.
    const std::size_t piece = pieceSize == 0 ? length : pieceSize;
    for (std::size_t done = 0; done < length; done += piece) {
      records.push_back({false, offset + done, text.substr(at + done, std::min(piece, length - done))});
    }
    at += length;
  }
  return records;
}

LoggedImage::LoggedImage(const std::string& logger, const fs::path& image, const fs::path& log,
                         const fs::path& mountpoint)
    : log_(log), mountpoint_(mountpoint) {
  fs::create_directories(mountpoint);
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const fs::path errors = log.string() + ".stderr";
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server goes with the test, however the test ends: its mount then
    // goes with the test's mount namespace.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent has already died, the death signal set above will never come, so the child
    // gives up.
    if (::getppid() != parent) ::_exit(120);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::dup2(ready[1], 1) < 0 || err < 0 || ::dup2(err, 2) < 0) ::_exit(121);
    ::execl(logger.c_str(), logger.c_str(), image.c_str(), log.c_str(), mountpoint.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string said;
  char buf[64];
  // Reads until a line feed or end of file. End of file comes when the server exits silently,
  // because the parent has closed its own write end.
  for (ssize_t n; said.find('\n') == std::string::npos && (n = ::read(ready[0], buf, sizeof buf)) != 0;) {
    if (n > 0)
      said.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  ::close(ready[0]);
  // Anything but exactly this line counts as failure. The child is reaped and pid_ is set to -1,
  // so stop() then does nothing.
  if (said != "mounted\n") {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    error_ = "block-write-log did not mount: " + testutil::readText(errors);
  }
}

std::uint64_t LoggedImage::logged() const {
  struct stat st {};
  if (::stat(log_.c_str(), &st) != 0) throw std::runtime_error("stat " + log_.string());
  return static_cast<std::uint64_t>(st.st_size);
}

bool LoggedImage::stop() {
  if (pid_ < 0) return false;
  // pid_ is cleared first, so a second stop(), such as the destructor's, returns false at once.
  const pid_t pid = pid_;
  pid_ = -1;
  // Busy while a loop device still holds the file, which a detaching device
  // may do for a moment after its last unmount.
  bool unmounted = false;
  // EBUSY is retried every 20 ms for up to 250 attempts, about 5 seconds. Any other error ends the
  // loop at once.
  for (int attempt = 0; attempt < 250 && !unmounted; ++attempt) {
    unmounted = ::umount2(mountpoint_.c_str(), 0) == 0;
    if (!unmounted && errno != EBUSY) break;
    if (!unmounted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!unmounted) ::umount2(mountpoint_.c_str(), MNT_DETACH);
  // The server has 10 seconds to exit with status 0. Otherwise it is killed and reaped, and the
  // log counts as incomplete.
  if (ended(pid, 10000)) return unmounted;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}

}  // namespace writelog
