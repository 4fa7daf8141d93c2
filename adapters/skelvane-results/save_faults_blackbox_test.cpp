// Faults of the host that meet the save: a full file system, a file-size
// limit, failing writes, and termination signals while the state is written.
// The state file is then either the old state byte for byte, or the whole new
// state, or no JSON at all: never a valid mix of old and new records.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "jsonio/jsonio.h"

namespace {

class SaveFaults : public Adapter {};

bool isJson(const std::string& text) { return !jsonio::check(text); }

// Runs a tool quietly; whether it succeeded.
bool runTool(const std::string& program, const std::vector<std::string>& args) {
  return testutil::run(program, args, {}).exitCode == 0;
}

// A file system of 4 MiB mounted for one test, unmounted at the end of its
// scope: a tmpfs, or an ext4 or ext2 image on a loop device with 1 KiB blocks
// and no blocks kept for root.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& kind, const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    if (::geteuid() != 0) {
      unavailable_ = "not root";
      return;
    }
    if (kind == "tmpfs") {
      if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) unavailable_ = std::strerror(errno);
    } else {
      const std::string image = at_.string() + ".img";
      writeText(image, "");
      fs::resize_file(image, 4 << 20);
      const std::string mkfs = testutil::findProgram("mkfs." + kind), mount = testutil::findProgram("mount");
      if (mkfs.empty() || mount.empty()) {
        unavailable_ = "mkfs." + kind + " or mount is missing";
      } else if (!runTool(mkfs, {"-q", "-F", "-b", "1024", "-m", "0", image})) {
        unavailable_ = "mkfs." + kind + " failed";
      } else if (!runTool(mount, {"-o", "loop", image, at_.string()})) {
        unavailable_ = "cannot mount a loop device";
      }
    }
    mounted_ = unavailable_.empty();
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // Why it could not be mounted, or "".
  const std::string& unavailable() const { return unavailable_; }

  // Fills the file system with one file until nothing is left, then gives
  // `free` bytes back: a reservation larger than that gets part of its room.
  void fillUpTo(off_t free) const {
    const fs::path filler = at_ / "filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
    EXPECT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, size > free ? size - free : 0), 0);
    ::close(fd);
  }

 private:
  fs::path at_;
  std::string unavailable_;
  bool mounted_ = false;
};

// The state cannot grow to the new text: the save fails before a byte of it
// is written, and the file keeps its content, size, identity, owner and mode.
TEST_F(SaveFaults, NoRoomForTheNewStateKeepsTheOldOneByteForByte) {
  struct Case {
    const char* name;
    std::string fileSystem;  // "" for the temporary directory itself
    std::vector<testutil::ResourceLimit> limits;
    std::string reason;
  } cases[] = {
      {"full tmpfs", "tmpfs", {}, "no space left on device"},
      // ext4 moves the size to what it could reserve; on ext2 the C library
      // writes zeros instead.
      {"full ext4", "ext4", {}, "no space left on device"},
      {"full ext2", "ext2", {}, "no space left on device"},
      {"file-size limit", "", {{RLIMIT_FSIZE, 64 << 10}}, "file too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::TempDir local;
    std::optional<SmallFileSystem> small;
    std::string arg = "state.json";
    if (!c.fileSystem.empty()) {
      small.emplace(c.fileSystem, local / "small");
      if (!small->unavailable().empty()) {
        std::cout << "[  SKIPPED ] " << c.name << ": " << small->unavailable() << "\n";
        continue;
      }
      arg = "small/state.json";
    }
    const fs::path path = local / arg;
    const std::string before = stateWithReport((local / "report.json").string(), kOldIssues);
    writeText(path, before);
    ASSERT_EQ(::chown(path.c_str(), 1234, 4321), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (small) small->fillUpTo(48 << 10);
    writeText(local / "report.json", reportOfNewIssues(400));  // about 150 KB of new state
    const struct stat was = statOf(path);

    testutil::RunOptions o;
    o.cwd = local.path();
    o.limits = c.limits;
    auto r = testutil::run(programPath(), {arg}, o);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.out.ends_with("\nwrite " + arg + ": " + c.reason + "\n")) << r.out;
    EXPECT_EQ(readText(path), before);
    const struct stat now = statOf(path);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_uid, 1234u);
    EXPECT_EQ(now.st_gid, 4321u);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_size, static_cast<off_t>(before.size()));
  }
}

// A system call of the save fails (as a disk that fails would make it): until
// a byte of the new text is written the old state stays byte for byte, after
// that the file is no JSON. The save's calls on the state file, in order:
// reserve (fallocate), mark the file as no JSON (pwrite64 of its first byte),
// write all but the first byte (pwritev), cut to the new length (ftruncate),
// write the first byte (pwrite64).
TEST_F(SaveFaults, AFailingWriteLeavesTheOldStateOrNoJson) {
  const std::string strace = testutil::findProgram("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is missing";
  if (!runTool(strace, {"-qq", "-o", "/dev/null", testutil::findProgram("true")})) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  struct Case {
    const char* call;
    int when;  // which call of that name fails, from 1
    bool oldKept;
  } cases[] = {
      {"fallocate", 1, true}, {"pwrite64", 1, true}, {"pwritev", 1, true},
      {"ftruncate", 1, false}, {"pwrite64", 2, false},
  };
  const std::string before = stateWithReport("report.json", kOldIssues);
  writeText(dir / "report.json", reportOfNewIssues(400));
  for (const auto& c : cases) {
    const std::string inject = std::string("inject=") + c.call + ":error=EIO:when=" + std::to_string(c.when);
    SCOPED_TRACE(inject);
    writeText(state(), before);
    testutil::RunOptions o;
    o.cwd = dir.path();
    // Leak checking traces the process itself, which a traced process cannot.
    auto r = testutil::run(strace, {"-f", "-qq", "-o", "/dev/null", "-e", inject, "-P", state().string(), "-E",
                                    "ASAN_OPTIONS=detect_leaks=0", programPath(), "state.json"},
                           o);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.out.ends_with("\nwrite state.json: input/output error\n")) << r.out;
    const std::string after = stateText();
    if (c.oldKept) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_FALSE(isJson(after)) << after.substr(0, 200);
    }
  }
}

// A large state of kRecords records, rewritten by a run over a report of the same
// layout: the old and the new text differ in the records' merge keys only, so
// that the start of one followed by the rest of the other would be valid JSON.
class SignalsWhileSaving : public SaveFaults {
 protected:
  static constexpr int kRecords = 20000;

  static std::string report(char key) {
    const std::string effect(1000, 'e');
    std::string r = R"({"issues":[)";
    for (int i = 1; i <= kRecords; ++i) {
      if (i > 1) r += ',';
      r += issueJson(key + std::to_string(1000000 + i), 7, false, R"(,"localEffect":")" + effect + "\"");
    }
    return r + "]}";
  }

  void SetUp() override {
    writeText(state(), stateWithReport("report.json"));
    writeText(dir / "report.json", report('a'));
    ASSERT_EQ(run().exitCode, 0);
    oldText = stateText();
    writeText(dir / "report.json", report('b'));
    // The new state as an undisturbed run writes it.
    testutil::TempDir other;
    writeText(other / "state.json", oldText);
    fs::copy_file(dir / "report.json", other / "report.json");
    testutil::RunOptions o;
    o.cwd = other.path();
    ASSERT_EQ(testutil::run(programPath(), {"state.json"}, o).exitCode, 0);
    newText = readText(other / "state.json");
    ASSERT_EQ(newText.size(), oldText.size());
    ASSERT_NE(newText, oldText);
  }

  // Runs the program and sends it `signal` as soon as the state file starts
  // to change. A run that ends before the signal comes (on a busy machine) is
  // tried again from the old state, a few times.
  testutil::RunResult runSignalledWhileSaving(int signal) {
    testutil::RunResult r;
    for (int attempt = 0; attempt < 5; ++attempt) {
      writeText(state(), oldText);
      const struct stat was = statOf(state());
      bool sent = false;
      testutil::RunOptions o;
      o.whileRunning = [&](pid_t pid, std::string_view) {
        struct stat now {};
        if (sent || ::stat(state().c_str(), &now) != 0) return;
        if (now.st_size != was.st_size || now.st_mtim.tv_sec != was.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != was.st_mtim.tv_nsec) {
          ::kill(pid, signal);
          sent = true;
        }
      };
      r = run({"state.json"}, o);
      if (r.exitCode == 128 + signal) break;
    }
    return r;
  }

  std::string oldText, newText;
};

TEST_F(SignalsWhileSaving, SigkillNeverLeavesAMixOfOldAndNew) {
  auto r = runSignalledWhileSaving(SIGKILL);
  const std::string after = stateText();
  EXPECT_EQ(r.exitCode, 128 + SIGKILL);
  EXPECT_TRUE(after == oldText || after == newText || !isJson(after))
      << "exit " << r.exitCode << ", " << after.size() << " bytes, valid JSON, neither the old state nor the new";
}

// The termination signals that can be caught wait until the whole new state
// is written, then end the run.
TEST_F(SignalsWhileSaving, SigtermWaitsForTheWholeNewState) {
  auto r = runSignalledWhileSaving(SIGTERM);
  EXPECT_EQ(r.exitCode, 128 + SIGTERM);
  EXPECT_TRUE(stateText() == newText) << "exit " << r.exitCode << ", " << stateText().size() << " bytes";
}

}  // namespace
