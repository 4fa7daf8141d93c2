// The run takes place on one thread: where the host lets the process start no
// thread or process at all, a run over a large report gives the same result as
// one without that limit.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

// A large report: long lists are where work would be shared out over threads.
constexpr int kIssues = 40000;

// A program on PATH, or "" when there is none.
std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string d; std::getline(dirs, d, ':');) {
    const fs::path candidate = fs::path(d) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

struct Outcome {
  testutil::RunResult run;
  std::string state;
};

class OneThread : public Adapter {
 protected:
  void SetUp() override {
    writeText(dir / "report.json", reportOfNewIssues(kIssues));
    before_ = stateWithReport("report.json", "null");
    writeText(state(), before_);
  }

  // Runs `exe` with `args` on a fresh copy of the state (rewritten in place:
  // its owner stays).
  Outcome runFresh(const std::string& exe, const std::vector<std::string>& args, testutil::RunOptions o) {
    writeText(state(), before_);
    o.cwd = dir.path();
    Outcome out{testutil::run(exe, args, o), ""};
    out.state = stateText();
    return out;
  }

  // The run without a limit, which the limited runs must match byte for byte.
  void expectSameAsUnlimited(const Outcome& limited, const std::string& program, const testutil::RunOptions& o) {
    const Outcome free = runFresh(program, {"state.json"}, o);
    ASSERT_EQ(free.run.exitCode, 0) << free.run.out << free.run.err;
    ASSERT_NE(free.state.find(R"("uid": "k)" + std::to_string(kIssues) + '"'), std::string::npos);
    EXPECT_EQ(limited.run.exitCode, free.run.exitCode) << limited.run.err;
    EXPECT_EQ(limited.run.out, free.run.out);
    EXPECT_EQ(limited.run.err, free.run.err);
    EXPECT_TRUE(limited.state == free.state) << "the states differ";  // too long to show
  }

  std::string before_;
};

// RLIMIT_NPROC counts the processes of the real user, and does not hold for
// root: as an ordinary user with a limit of one, the process itself uses it up.
TEST_F(OneThread, NoThreadUnderAProcessLimitOfOne) {
  const std::string prlimit = onPath("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit (util-linux) is missing";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as an ordinary user";
  testutil::RunOptions o;
  const std::string program = testutil::programAsOrdinaryUser(programPath(), dir.path(), {state()}, o);
  ASSERT_GE(o.uid, 0);

  const Outcome limited = runFresh(prlimit, {"--nproc=1", program, "state.json"}, o);
  expectSameAsUnlimited(limited, program, o);
}

// A pids cgroup (version 1 or 2) that holds the program alone, with room for
// nothing more: no thread or process can be started in it.
class PidsCgroup {
 public:
  PidsCgroup() {
    fs::path root = "/sys/fs/cgroup/pids";
    if (!fs::exists(root / "cgroup.procs")) {
      root = "/sys/fs/cgroup";
      if (readText(root / "cgroup.controllers").find("pids") == std::string::npos) {
        why_ = "no pids cgroup controller";
        return;
      }
    }
    dir_ = root / ("skelvane-test-" + std::to_string(::getpid()));
    if (::mkdir(dir_.c_str(), 0755) != 0) {
      why_ = "cannot make " + dir_.string() + ": " + std::strerror(errno);
      dir_.clear();
      return;
    }
    writeText(dir_ / "pids.max", "1");
    if (readText(dir_ / "pids.max") != "1\n") why_ = "cannot set pids.max in " + dir_.string();
  }
  ~PidsCgroup() {
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  PidsCgroup(const PidsCgroup&) = delete;
  PidsCgroup& operator=(const PidsCgroup&) = delete;

  // Why the cgroup cannot be used, or "".
  const std::string& unusable() const { return why_; }
  fs::path procs() const { return dir_ / "cgroup.procs"; }
  // How often the limit refused a new thread or process.
  std::string refused() const {
    const std::string events = readText(dir_ / "pids.events");
    const auto at = events.find("max ");
    return at == std::string::npos ? "?" : events.substr(at + 4, events.find('\n', at) - at - 4);
  }

 private:
  fs::path dir_;
  std::string why_;
};

TEST_F(OneThread, NoThreadInAPidsCgroupOfOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a cgroup";
  PidsCgroup cgroup;
  if (!cgroup.unusable().empty()) GTEST_SKIP() << cgroup.unusable();
  // The shell moves itself into the cgroup, then becomes the program.
  const Outcome limited = runFresh(
      "/bin/sh", {"-c", "echo $$ >\"$0\" && exec \"$@\"", cgroup.procs().string(), programPath(), "state.json"}, {});
  EXPECT_EQ(cgroup.refused(), "0");
  expectSameAsUnlimited(limited, programPath(), {});
}

}  // namespace
