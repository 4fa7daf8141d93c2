// Runs at once on one state file, as a host that starts a step again before
// the last one ended does: each save waits for the save under way and each
// load for it too, so that every run succeeds and the file ends as the whole
// state of one of them, never one run's records with another's tail.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

class RunsAtOnce : public Adapter {
 protected:
  static constexpr int kMostRuns = 10;
  static constexpr int kIssues = 2000;

  // Run i works in its own directory, where "report.json", which the state
  // names, holds issues of its own key: states of the same length and layout.
  // Each run alone writes states[i].
  void SetUp() override {
    for (int i = 0; i < kMostRuns; ++i) {
      const fs::path at = dir / ("run" + std::to_string(i));
      fs::create_directory(at);
      std::string report = R"({"issues":[)";
      const std::string effect(1000, 'e');
      for (int n = 1; n <= kIssues; ++n) {
        report += (n > 1 ? "," : "") + issueJson(std::string(1, char('a' + i)) + std::to_string(100000 + n), n, false,
                                                 R"(,"localEffect":")" + effect + "\"");
      }
      writeText(at / "report.json", report + "]}");
      writeText(at / "alone.json", stateWithReport("report.json"));
      testutil::RunOptions o;
      o.cwd = at;
      ASSERT_EQ(testutil::run(programPath(), {"alone.json"}, o).exitCode, 0);
      states.push_back(readText(at / "alone.json"));
      ASSERT_EQ(states[i].size(), states[0].size());
    }
  }

  // Starts the program in run i's directory on the shared state file, its
  // log in "log" there.
  pid_t start(int i) const {
    const fs::path at = dir / ("run" + std::to_string(i));
    const std::string program = programPath(), statePath = state().string(), logPath = (at / "log").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (log < 0 || ::chdir(at.c_str()) != 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) ::_exit(120);
      ::execl(program.c_str(), program.c_str(), statePath.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  std::vector<std::string> states;
};

TEST_F(RunsAtOnce, TheFileEndsAsOneRunsWholeStateAndEveryRunSucceeds) {
  std::mt19937 random(12345);
  for (int attempt = 0; attempt < 12; ++attempt) {
    const int runs = std::uniform_int_distribution<int>(2, kMostRuns)(random);
    SCOPED_TRACE(std::to_string(runs) + " runs at once, attempt " + std::to_string(attempt));
    writeText(state(), stateWithReport("report.json"));
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; ++i) pids.push_back(start(i));
    for (int i = 0; i < runs; ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "run " << i << ": status " << status << ", log:\n"
          << readText(dir / ("run" + std::to_string(i)) / "log");
    }
    const std::string after = stateText();
    int whose = -1;
    for (int i = 0; i < runs && whose < 0; ++i) {
      if (after == states[i]) whose = i;
    }
    EXPECT_GE(whose, 0) << after.size() << " bytes, the whole state of no run";
  }
}

}  // namespace
