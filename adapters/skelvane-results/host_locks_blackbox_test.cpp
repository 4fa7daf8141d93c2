// Locks on the state file that are not the run's own: a run never waits for
// them without limit, and it saves the file that the path names. A host that
// wraps the step in flock(1) hands the run its locked descriptor, and the run
// goes on at once; a lock held elsewhere is waited for, 10 s at most in all,
// then the state is read and saved without it, and the log says so.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

using std::chrono::seconds;

// Who holds the state file while the run runs.
enum class Holder {
  kFlockWrapper,        // flock(1) runs the program, holding the file exclusively
  kSharedFlockWrapper,  // flock -s runs the program
  kParentFlock,         // the process that starts the run holds flock and keeps it to itself
  kPosixLock,           // another process holds a POSIX lock (fcntl) on the whole file
};

struct HeldFile {
  const char* name;
  Holder holder;
  seconds within;  // the run ends within this
  bool waitsOut;   // the run waits its 10 s, then reads and saves without a lock
};

void PrintTo(const HeldFile& c, std::ostream* os) { *os << c.name; }

// Ends a run that would wait for ever, with the children of the program run
// (flock(1)'s, for one), once `limit` has passed.
std::function<void(pid_t, std::string_view)> endedAfter(seconds limit) {
  const auto start = std::chrono::steady_clock::now();
  return [start, limit](pid_t pid, std::string_view) {
    if (std::chrono::steady_clock::now() - start < limit) return;
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    const std::string children = readText(task + "/children");
    for (std::size_t at = 0; at < children.size();) {
      std::size_t end = 0;
      ::kill(static_cast<pid_t>(std::stol(children.substr(at), &end)), SIGKILL);
      at = children.find_first_not_of(' ', at + end);
    }
    ::kill(pid, SIGKILL);
  };
}

// A state file, and the state a run alone saves over it.
class StateHeldElsewhere : public Adapter {
 protected:
  void SetUp() override {
    writeText(dir / "report.json", reportOfNewIssues(20));
    const std::optional<std::string> alone = savedByARunAlone(before, dir / "report.json");
    ASSERT_TRUE(alone);
    saved = *alone;
    writeText(state(), before);
  }

  const std::string before = stateWithReport("report.json", kOldIssues);
  std::string saved;
};

class HostLocks : public StateHeldElsewhere, public ::testing::WithParamInterface<HeldFile> {};

TEST_P(HostLocks, TheRunEndsInTimeWithTheNewState) {
  const HeldFile& c = GetParam();
  // The test's own descriptor is closed on exec: the run does not inherit it.
  const int held = ::open(state().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0) << std::strerror(errno);
  if (c.holder == Holder::kParentFlock) {
    ASSERT_EQ(::flock(held, LOCK_EX), 0) << std::strerror(errno);
  }
  if (c.holder == Holder::kPosixLock) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &whole), 0) << std::strerror(errno);
  }
  std::string program = programPath();
  std::vector<std::string> args{"state.json"};
  if (c.holder == Holder::kFlockWrapper || c.holder == Holder::kSharedFlockWrapper) {
    const std::string flock = testutil::findProgram("flock");
    if (flock.empty()) GTEST_SKIP() << "flock(1) is missing";
    args = {"state.json", program, "state.json"};
    if (c.holder == Holder::kSharedFlockWrapper) args.insert(args.begin(), "-s");
    program = flock;
  }

  const auto start = std::chrono::steady_clock::now();
  testutil::RunOptions o;
  o.cwd = dir.path();
  o.whileRunning = endedAfter(c.within + seconds(5));
  const auto r = testutil::run(program, args, o);
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(held);

  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_LT(took, c.within);
  EXPECT_TRUE(stateText() == saved) << stateText().size() << " bytes";
  const std::string waitedOut = " without a lock: lock state.json: still held by another process after 10 s\n";
  EXPECT_EQ(r.out.find("The state was read" + waitedOut) != std::string::npos, c.waitsOut) << r.out;
  EXPECT_EQ(r.out.find("The state was saved" + waitedOut) != std::string::npos, c.waitsOut) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Holders, HostLocks,
                         ::testing::Values(HeldFile{"FlockWrapper", Holder::kFlockWrapper, seconds(3), false},
                                           HeldFile{"SharedFlockWrapper", Holder::kSharedFlockWrapper, seconds(3),
                                                    false},
                                           HeldFile{"ParentFlock", Holder::kParentFlock, seconds(15), true},
                                           HeldFile{"PosixLock", Holder::kPosixLock, seconds(15), false}),
                         [](const ::testing::TestParamInfo<HeldFile>& held) { return std::string(held.param.name); });

// Whether process `pid` has `file` open.
bool hasOpen(pid_t pid, const fs::path& file) {
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fds, ec)) {
    if (fs::read_symlink(e.path(), ec) == file) return true;
  }
  return false;
}

// The host puts a new file at the path, renamed over the old one, while the
// run waits to lock the old one for the save: the run saves into the file the
// path names, in place, and leaves the old one, which no path names, as it was.
TEST_F(StateHeldElsewhere, AFileRenamedOverThePathWhileTheRunWaitsIsTheOneSaved) {
  const fs::path path = fs::canonical(state());
  const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(old, 0) << std::strerror(errno);
  // A shared lock lets the run load the state, and holds its save back.
  ASSERT_EQ(::flock(old, LOCK_SH), 0) << std::strerror(errno);
  writeText(dir / "put.json", stateWithReport("report.json"));
  const ino_t put = statOf(dir / "put.json").st_ino;
  bool renamed = false;
  testutil::RunOptions o;
  o.whileRunning = [&](pid_t pid, std::string_view out) {
    // The work function has logged, so the loads are over: the state file
    // open again is the save's.
    if (renamed || out.find("Reading from Skelvane Comparison file") == std::string_view::npos ||
        !hasOpen(pid, path)) {
      return;
    }
    fs::rename(dir / "put.json", path);
    ::flock(old, LOCK_UN);
    renamed = true;
  };
  const auto r = run({"state.json"}, o);
  const std::string oldFile = readText("/proc/self/fd/" + std::to_string(old));
  ::close(old);

  EXPECT_TRUE(renamed);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(stateText() == saved) << stateText().size() << " bytes";
  EXPECT_EQ(statOf(state()).st_ino, put);
  EXPECT_TRUE(oldFile == before) << oldFile.size() << " bytes";
}

// Without /proc (a mount namespace of the run's own, where it is gone): the
// host's descriptor is looked for among the lowest descriptors one by one,
// and the file is opened again for writing by its path. flock -s runs the
// program on a state that grows, then on one that shrinks.
TEST_F(StateHeldElsewhere, WithoutProcTheHostsLockIsFoundAndTheStateSaved) {
  const std::string unshare = testutil::findProgram("unshare"), flock = testutil::findProgram("flock");
  if (unshare.empty() || flock.empty()) GTEST_SKIP() << "unshare(1) or flock(1) is missing";
  if (::geteuid() != 0) GTEST_SKIP() << "not root";
  constexpr int kNoNamespace = 99;
  const std::string script = "umount -l /proc || exit " + std::to_string(kNoNamespace) + "; exec " + flock +
                             " -s state.json " + programPath() + " state.json";
  writeText(dir / "short.json", reportOfNewIssues(2));
  const std::optional<std::string> shrunk = savedByARunAlone(saved, dir / "short.json");
  ASSERT_TRUE(shrunk);
  const struct {
    int issues;
    const std::string& now;
  } saves[] = {{20, saved}, {2, *shrunk}};
  for (const auto& save : saves) {
    SCOPED_TRACE(std::to_string(save.issues) + " issues");
    writeText(dir / "report.json", reportOfNewIssues(save.issues));
    testutil::RunOptions o;
    o.cwd = dir.path();
    o.whileRunning = endedAfter(seconds(20));
    const auto r = testutil::run(unshare, {"--mount", "sh", "-c", script}, o);
    if (r.exitCode == kNoNamespace) GTEST_SKIP() << "/proc cannot be unmounted here: " << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("without a lock"), std::string::npos) << r.out;
    EXPECT_TRUE(stateText() == save.now) << stateText().size() << " bytes";
  }
}

}  // namespace
