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
#include "adapters/skelvane-results/testing/mounted_file_system.h"
#include "skelvane/jsonio/jsonio.h"

namespace {

class SaveFaults : public Adapter {};

bool isJson(const std::string& text) { return !skelvane::jsonio::check(text); }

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
// state and 2 MiB more), it ends as the new state. Written anew into the
// room the old state gave back, a state of the same length may need more of
// the file system's own records than the old one did (ext4 on a full file
// system), which the save reserves room for before it changes anything.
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
// file system would make it. The save's calls on the state file, in order,
// for a state that grows: lock it (flock), reserve the growth (fallocate),
// cut it to nothing (ftruncate), write the new state (pwritev). A failure
// before the cut leaves the file as it was; a write that fails after it has
// the file cut again (ftruncate) and the old state written back (pwritev),
// and the first failure is the save's error. Should the file not be cut
// again, it keeps the start of the new state that it holds: no JSON.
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
    std::string logged;      // the end of the log
    std::string loadLogged = "";  // a line the load logs, if any
  } cases[] = {
      {{"fallocate:error=EIO:when=1"}, 1, kOld, "\nwrite state.json: input/output error\n"},
      {{"fallocate:error=ENOSPC:when=1"}, 1, kOld, "\nwrite state.json: no space left on device\n"},
      // A file system without fallocate: the writes tell.
      {{"fallocate:error=EOPNOTSUPP:when=1"}, 0, kNew, ""},
      {{"ftruncate:error=EIO:when=1"}, 1, kOld, "\nwrite state.json: input/output error\n"},
      {{"pwritev:error=EIO:when=1"}, 1, kOld, "\nwrite state.json: input/output error\n"},
      {{"pwritev:error=EDQUOT:when=1"}, 1, kOld, "\nwrite state.json: disk quota exceeded\n"},
      {{"pwritev:error=EIO:when=1", "ftruncate:error=ENOSPC:when=2"}, 1, kNoJson,
       "\nwrite state.json: input/output error\n"},
      {{"pwritev:error=EIO:when=1+"}, 1, kNoJson, "\nwrite state.json: input/output error\n"},
      // A file system without locks: read and saved as they would be alone,
      // and said so.
      {{"flock:error=ENOLCK:when=1+"}, 0, kNew,
       "\nThe state was saved without a lock: lock state.json: no locks available\n",
       "The state was read without a lock: lock state.json: no locks available\n"},
      {{"flock:error=EOPNOTSUPP:when=1+"}, 0, kNew,
       "\nThe state was saved without a lock: lock state.json: operation not supported\n",
       "The state was read without a lock: lock state.json: operation not supported\n"},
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
    EXPECT_NE(r.out.find(c.loadLogged), std::string::npos) << r.out;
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
