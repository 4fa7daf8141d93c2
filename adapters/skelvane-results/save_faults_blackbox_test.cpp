// Faults of the host that meet the save: a full file system of any kind, a
// file-size limit, failing writes, and signals while the state is written.
// The state file then ends as the old state byte for byte (exit 1, with the
// save's error) or as the whole new state; only what cannot be held off (a
// SIGKILL, a disk that fails every write) may leave a file that is no JSON,
// never a valid mix of old and new records.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "skelvane/jsonio/jsonio.h"

namespace {

class SaveFaults : public Adapter {};

bool isJson(const std::string& text) { return !skelvane::jsonio::check(text); }

// Runs a tool quietly; whether it succeeded.
bool runTool(const std::string& program, const std::vector<std::string>& args) {
  return testutil::run(program, args, {}).exitCode == 0;
}

constexpr off_t kMiB = off_t{1} << 20;

// A report of `n` new issues with keys `key`1000001 on, each with a local
// effect of 1000 bytes: about 1.3 KB of state per issue. Reports of the same
// `n` and different keys make states of the same length.
std::string reportOfLongIssues(char key, int n) {
  const std::string effect(1000, 'e');
  std::string r = R"({"issues":[)";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) r += ',';
    r += issueJson(key + std::to_string(1000000 + i), 7, false, R"(,"localEffect":")" + effect + "\"");
  }
  return r + "]}";
}

// The state that a run alone writes over `before` with the report at
// `report`, in a directory of its own; none when that run fails.
std::optional<std::string> savedByARunAlone(const std::string& before, const fs::path& report) {
  testutil::TempDir alone;
  writeText(alone / "state.json", before);
  fs::copy_file(report, alone / "report.json");
  testutil::RunOptions o;
  o.cwd = alone.path();
  const auto r = testutil::run(programPath(), {"state.json"}, o);
  if (r.exitCode != 0) {
    ADD_FAILURE() << "a run alone ended with " << r.exitCode << ":\n" << r.out << r.err;
    return std::nullopt;
  }
  return readText(alone / "state.json");
}

// The owner and group that a state file is handed to before the save: not
// the program's, so that a save that put a new file in its place would show.
constexpr uid_t kOwner = 1234;
constexpr gid_t kGroup = 4321;

::testing::AssertionResult handedToAnotherOwner(const fs::path& p) {
  if (::chown(p.c_str(), kOwner, kGroup) != 0 || ::chmod(p.c_str(), 0640) != 0) {
    return ::testing::AssertionFailure() << p << ": " << std::strerror(errno);
  }
  return ::testing::AssertionSuccess();
}

// The save rewrote the file in place: the same file, owner, group and mode.
void expectTheSameFile(const fs::path& p, const struct stat& was) {
  const struct stat now = statOf(p);
  EXPECT_EQ(now.st_ino, was.st_ino);
  EXPECT_EQ(now.st_uid, kOwner);
  EXPECT_EQ(now.st_gid, kGroup);
  EXPECT_EQ(now.st_mode, was.st_mode);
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
    std::optional<MountedFileSystem> small;
    std::string arg = "state.json";
    if (!c.fileSystem.empty()) {
      small.emplace(c.fileSystem, local / "small", 4 * kMiB);
      if (!small->unavailable().empty()) {
        std::cout << "[  SKIPPED ] " << c.name << ": " << small->unavailable() << "\n";
        continue;
      }
      arg = "small/state.json";
    }
    const fs::path path = local / arg;
    const std::string before = stateWithReport((local / "report.json").string(), kOldIssues);
    writeText(path, before);
    ASSERT_TRUE(handedToAnotherOwner(path));
    if (small) small->leaveFree(48 << 10);
    writeText(local / "report.json", reportOfNewIssues(400));  // about 150 KB of new state
    const struct stat was = statOf(path);

    testutil::RunOptions o;
    o.cwd = local.path();
    o.limits = c.limits;
    auto r = testutil::run(programPath(), {arg}, o);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.out.ends_with("\nwrite " + arg + ": " + c.reason + "\n")) << r.out;
    EXPECT_EQ(readText(path), before);
    expectTheSameFile(path, was);
    EXPECT_EQ(statOf(path).st_size, static_cast<off_t>(before.size()));
  }
}

// A state of about 13 MB saved on a file system of each kind at the fill
// levels that matter, grown from half its length, rewritten at the same
// length (a run again) or shrunk to half: the save ends as the whole new
// state, or with its error as the old state byte for byte. Where a plain
// truncate-and-write has room (the free space and the old file hold the new
// state and 2 MiB more), it ends as the new state. A copy-on-write file
// system (btrfs) needs fresh room to overwrite in place; xfs wants room in
// proportion to what is reserved, even where the file has its blocks.
class FullFileSystems : public SaveFaults, public ::testing::WithParamInterface<const char*> {};

TEST_P(FullFileSystems, SaveEndsAsTheOldStateOrTheNewOne) {
  const std::string kind = GetParam();
  const off_t imageSize = kind == "xfs" ? 300 * kMiB : kind == "btrfs" ? 256 * kMiB : 64 * kMiB;
  struct State {
    std::string report, text;  // the text as the program writes it from the report
  };
  auto stateFrom = [&](char key, int issues) {
    State s{reportOfLongIssues(key, issues), ""};
    writeText(dir / "report.json", s.report);
    writeText(state(), stateWithReport("report.json"));
    EXPECT_EQ(run().exitCode, 0);
    s.text = stateText();
    return s;
  };
  const State halfA = stateFrom('a', 5000), wholeA = stateFrom('a', 10000);
  const State halfB = stateFrom('b', 5000), wholeB = stateFrom('b', 10000);
  ASSERT_EQ(wholeA.text.size(), wholeB.text.size());
  const struct {
    const char* name;
    const State& old;
    const State& now;
  } saves[] = {{"grown", halfA, wholeB}, {"same length", wholeA, wholeB}, {"shrunk", wholeA, halfB}};
  const fs::path path = dir / "small/state.json";
  for (off_t freeMiB : {0, 2, 5, 9, 16}) {
    for (const auto& save : saves) {
      SCOPED_TRACE(kind + ", " + std::to_string(freeMiB) + " MiB free, " + save.name);
      const std::string& old = save.old.text;
      const std::string& now = save.now.text;
      writeText(dir / "report.json", save.now.report);
      const MountedFileSystem small(kind, dir / "small", imageSize);
      if (!small.unavailable().empty()) GTEST_SKIP() << kind << ": " << small.unavailable();
      writeText(path, old);
      ASSERT_TRUE(handedToAnotherOwner(path));
      const off_t free = small.leaveFree(freeMiB * kMiB);
      const struct stat was = statOf(path);

      auto r = run({"small/state.json"});
      const std::string after = readText(path);
      if (r.exitCode == 0) {
        EXPECT_TRUE(after == now) << after.size() << " bytes, " << (isJson(after) ? "" : "no ") << "JSON";
      } else {
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_TRUE(r.out.ends_with("\nwrite small/state.json: no space left on device\n")) << r.out;
        EXPECT_TRUE(after == old) << after.size() << " bytes, " << (isJson(after) ? "" : "no ") << "JSON";
      }
      expectTheSameFile(path, was);
      if (free + static_cast<off_t>(old.size()) >= static_cast<off_t>(now.size()) + 2 * kMiB) {
        EXPECT_EQ(r.exitCode, 0) << "a plain rewrite has room: " << free << " bytes free";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullFileSystems, ::testing::Values("ext4", "ext2", "xfs", "btrfs", "tmpfs"));

// A system call of the save fails, as a failing disk or a full copy-on-write
// file system would make it. The save's calls on the state file, in order:
// lock it (flock), reserve the growth (fallocate), mark the file as no JSON
// (pwrite64 of its first byte), write all but the first byte (pwritev), write
// the first byte (pwrite64). When a call fails after the mark, or the mark
// finds no room, the file is cut to nothing (ftruncate) and the new state
// written whole (pwritev); when that fails too, the old state is written back
// the same way, and the first failure is the save's error.
TEST_F(SaveFaults, AFailingWriteLeavesTheOldStateOrTheNewOne) {
  const std::string strace = testutil::findProgram("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is missing";
  if (!runTool(strace, {"-qq", "-o", "/dev/null", testutil::findProgram("true")})) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  enum Outcome { kOld, kNew, kNoJson };
  struct Case {
    std::vector<std::string> faults;  // call:error=E:when=N, for strace's -e inject=
    int exitCode;
    Outcome outcome;
    std::string logged;  // the end of the log
  } cases[] = {
      {{"fallocate:error=EIO:when=1"}, 1, kOld, "\nwrite state.json: input/output error\n"},
      {{"pwrite64:error=EIO:when=1"}, 1, kOld, "\nwrite state.json: input/output error\n"},
      {{"pwrite64:error=ENOSPC:when=1"}, 0, kNew, ""},
      {{"pwritev:error=EIO:when=1"}, 0, kNew, ""},
      {{"pwrite64:error=EIO:when=2"}, 0, kNew, ""},
      {{"pwritev:error=EIO:when=1", "ftruncate:error=ENOSPC:when=1"}, 1, kOld,
       "\nwrite state.json: input/output error\n"},
      {{"pwritev:error=EIO:when=1+"}, 1, kNoJson, "\nwrite state.json: input/output error\n"},
      // A file system without locks: saved as it would be alone, and said so.
      {{"flock:error=ENOLCK:when=1+"}, 0, kNew,
       "\nThe state was saved without a lock: lock state.json: no locks available\n"},
      {{"flock:error=EOPNOTSUPP:when=1+"}, 0, kNew,
       "\nThe state was saved without a lock: lock state.json: operation not supported\n"},
  };
  const std::string before = stateWithReport("report.json", kOldIssues);
  writeText(dir / "report.json", reportOfNewIssues(400));
  const std::optional<std::string> saved = savedByARunAlone(before, dir / "report.json");
  ASSERT_TRUE(saved);
  for (const auto& c : cases) {
    std::vector<std::string> args{"-f", "-qq", "-o", "/dev/null"};
    std::string trace;
    for (const std::string& fault : c.faults) {
      args.insert(args.end(), {"-e", "inject=" + fault});
      trace += fault + " ";
    }
    SCOPED_TRACE(trace);
    writeText(state(), before);
    testutil::RunOptions o;
    o.cwd = dir.path();
    // Leak checking traces the process itself, which a traced process cannot.
    args.insert(args.end(), {"-P", state().string(), "-E", "ASAN_OPTIONS=detect_leaks=0", programPath(), "state.json"});
    auto r = testutil::run(strace, args, o);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(r.out.ends_with(c.logged)) << r.out;
    const std::string after = stateText();
    switch (c.outcome) {
      case kOld: EXPECT_EQ(after, before); break;
      case kNew: EXPECT_TRUE(after == *saved) << after.substr(0, 200); break;
      case kNoJson: EXPECT_FALSE(isJson(after)) << after.substr(0, 200); break;
    }
  }
}

// A large state of kRecords records, rewritten by a run over a report of the same
// layout: the old and the new text differ in the records' merge keys only, so
// that the start of one followed by the rest of the other would be valid JSON.
class SignalsWhileSaving : public SaveFaults {
 protected:
  static constexpr int kRecords = 20000;

  void SetUp() override {
    writeText(state(), stateWithReport("report.json"));
    writeText(dir / "report.json", reportOfLongIssues('a', kRecords));
    ASSERT_EQ(run().exitCode, 0);
    oldText = stateText();
    writeText(dir / "report.json", reportOfLongIssues('b', kRecords));
    // The new state as an undisturbed run writes it.
    const std::optional<std::string> alone = savedByARunAlone(oldText, dir / "report.json");
    ASSERT_TRUE(alone);
    newText = *alone;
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
      o.limits = {{RLIMIT_CORE, 0}};  // SIGXCPU and SIGQUIT would leave a core dump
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

// Every signal that can be held waits until the whole new state is written,
// then takes effect as it would have: the termination signals, and those a
// host sends for limits and timeouts (a CPU-time limit, a supervisor's alarm
// or user signal).
TEST_F(SignalsWhileSaving, HeldSignalsWaitForTheWholeNewState) {
  for (int signal : {SIGTERM, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGPWR, SIGVTALRM, SIGPROF, SIGIO}) {
    SCOPED_TRACE(strsignal(signal));
    auto r = runSignalledWhileSaving(signal);
    EXPECT_EQ(r.exitCode, 128 + signal);
    EXPECT_TRUE(stateText() == newText) << "exit " << r.exitCode << ", " << stateText().size() << " bytes";
  }
}

}  // namespace
