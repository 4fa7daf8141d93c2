// A power loss at any moment of a save, or of the writeback after the run,
// leaves the state file as the old state, the new one or no JSON, never valid
// JSON that is neither. One run of the program saves on an image served by
// block-write-log, which logs every block write and flush the disk receives
// from the run's start (the mount's own writes flushed) to the unmount: once
// as a short run leaves it, everything written back at the unmount, and once
// with everything written back after each of the program's system calls as
// well. Each crash point plays part of that log back onto the image from the
// run's start, mounts it (the journal replays) and reads the state file. The
// models: every write up to a point reached the disk, whole or (as a disk
// persists a long write) in 4 KiB pieces; and, for a volatile write cache,
// any half of the writes since the last flush.
//
// The suite tries each model at up to 100 crash points spread evenly over the
// log, and the write cache with one random half at each: a minute at most.
// SKELVANE_CRASH_POINTS sets the points (0: every one), SKELVANE_CRASH_ROUNDS
// the halves, and SKELVANE_CRASH_PROGRAM names another build of the program to
// try.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "adapters/skelvane-results/testing/crash_replay.h"
#include "adapters/skelvane-results/testing/disk_image.h"
#include "adapters/skelvane-results/testing/mounts.h"
#include "adapters/skelvane-results/testing/stepwise_run.h"
#include "adapters/skelvane-results/testing/write_log.h"

namespace {

using crashreplay::Outcome;

struct FileSystem {
  const char* name;
  const char* type;
  std::vector<std::string> mkfsOptions;
  const char* options;  // the mount's
  off_t imageMiB;
  bool writeCache;  // the write-cache model too
};

const FileSystem kFileSystems[] = {
    // ext4 with blocks of a page, 4 KiB: mke2fs makes 1 KiB ones on an image this small.
    {"ext4_ordered", "ext4", {"-b", "4096"}, "data=ordered", 64, true},
    {"ext4_writeback", "ext4", {"-b", "4096"}, "data=writeback", 64, true},
    {"xfs", "xfs", {}, "", 320, true},  // xfs takes no less than 300 MiB
    {"btrfs", "btrfs", {}, "", 128, false},
};

// The records of the old state and of the new one.
struct Scenario {
  const char* name;
  int oldRecords, newRecords;
};

const Scenario kScenarios[] = {{"same_length", 200, 200}, {"growing", 50, 400}, {"shrinking", 400, 50}};

// Test names and failure lines show these by name.
void PrintTo(const FileSystem& f, std::ostream* os) { *os << f.name; }
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

int setting(const char* name, int suiteValue) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : suiteValue;
}

std::string program() {
  const char* v = std::getenv("SKELVANE_CRASH_PROGRAM");
  return v && *v ? v : programPath();
}

// A report of `n` new issues keyed `letter`1000001 on, each with a text of
// 100 of `letter`: reports of one `n` make states of one length.
std::string reportOf(int n, char letter) {
  const std::string text(100, letter);
  std::string r = R"({"issues":[)";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) r += ',';
    r += issueJson(letter + std::to_string(1000000 + i), 12, false, R"(,"localEffect":")" + text + "\"");
  }
  return r + "]}";
}

// Runs the program on the state file in `at`; whether it saved.
::testing::AssertionResult saved(const fs::path& at) {
  testutil::RunOptions o;
  o.cwd = at;
  const auto r = testutil::run(program(), {"state.json"}, o);
  if (r.exitCode == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "exit " << r.exitCode << ":\n" << r.out << r.err;
}

// Writes back everything changed on the file system mounted at `at`, as the
// kernel does now and then; whether that worked.
bool writtenBack(const fs::path& at) {
  const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool done = fd >= 0 && ::syncfs(fd) == 0;
  if (fd >= 0) ::close(fd);
  return done;
}

class CrashReplay : public ::testing::TestWithParam<std::tuple<FileSystem, Scenario>> {
 protected:
  const FileSystem& fileSystem() const { return std::get<0>(GetParam()); }
  const Scenario& scenario() const { return std::get<1>(GetParam()); }

  // Saves the old state into `at`, from a state with no records, and leaves
  // the new report there for the next run.
  void saveOldState(const fs::path& at) const {
    writeText(at / "state.json", stateWithReport("report.json"));
    writeText(at / "report.json", reportOf(scenario().oldRecords, 'a'));
    ASSERT_TRUE(saved(at));
    writeText(at / "report.json", reportOf(scenario().newRecords, 'b'));
  }

  // The image before the run: a new file system where the program saved the
  // old state.
  void makeImageBeforeTheRun(const fs::path& image) const {
    const fs::path at = dir / "mnt";
    fs::create_directories(at);
    const std::string why =
        mounts::makeFileSystem(fileSystem().type, image, fileSystem().imageMiB << 20, fileSystem().mkfsOptions);
    if (!why.empty()) GTEST_SKIP() << why;
    mounts::Mount mounted = mounts::mountImage(image, at, fileSystem().type, fileSystem().options);
    if (!mounted.error().empty()) GTEST_SKIP() << mounted.error();
    ASSERT_NO_FATAL_FAILURE(saveOldState(at));
    ASSERT_EQ(readText(at / "state.json"), oldText);
    ASSERT_TRUE(mounted.unmount());
  }

  // Runs the program once on a copy of `image` served by block-write-log and
  // logs the writes to `log`, up to the unmount; `runStart` gets the log's
  // length when the run started. `stepwise`, what the program changed is
  // written back after each of its system calls that may change a file too.
  void logTheRun(const fs::path& image, bool stepwise, const fs::path& log, std::uint64_t& runStart) const {
    const fs::path served = dir / "served/disk.img", at = dir / "mnt";
    fs::create_directories(served.parent_path());
    diskimage::copySparse(image, served);
    writelog::LoggedImage logged(BLOCK_WRITE_LOG, served, log, dir / "fuse");
    if (!logged.error().empty()) GTEST_SKIP() << logged.error();
    mounts::Mount mounted = mounts::mountImage(logged.disk(), at, fileSystem().type, fileSystem().options);
    ASSERT_EQ(mounted.error(), "");
    // What the mount wrote reaches the disk before the run starts.
    ASSERT_TRUE(writtenBack(at));
    runStart = logged.logged();
    if (stepwise) {
      const int exitCode = stepwise::run(program(), {"state.json"}, at, [&at](long call) {
        if (stepwise::mayChangeFiles(call)) writtenBack(at);
      });
      if (exitCode == -1) GTEST_SKIP() << "cannot trace a program here";
      ASSERT_EQ(exitCode, 0);
    } else {
      ASSERT_TRUE(saved(at));
    }
    ASSERT_EQ(readText(at / "state.json"), newText);
    ASSERT_TRUE(mounted.unmount());
    ASSERT_TRUE(logged.stop()) << "the write log is not complete";
  }

  testutil::TempDir dir;
  std::string oldText, newText;  // as the program writes them
};

TEST_P(CrashReplay, LeavesTheOldStateTheNewOneOrNoJson) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root";
  if (std::string(BLOCK_WRITE_LOG).empty()) GTEST_SKIP() << "built without libfuse3";
  if (const std::string why = mounts::enterPrivateMountNamespace(); !why.empty()) GTEST_SKIP() << why;
  // The images are held in memory, on a tmpfs that goes with the mount namespace however the test ends.
  const mounts::Mount scratch("scratch", dir.path(), "tmpfs", "mode=0700", MS_NOSUID | MS_NODEV);
  if (!scratch.error().empty()) GTEST_SKIP() << scratch.error();

  const fs::path plain = dir / "plain";
  fs::create_directory(plain);
  ASSERT_NO_FATAL_FAILURE(saveOldState(plain));
  oldText = readText(plain / "state.json");
  ASSERT_TRUE(saved(plain));
  newText = readText(plain / "state.json");

  const fs::path base = dir / "base.img";
  ASSERT_NO_FATAL_FAILURE(makeImageBeforeTheRun(base));
  if (IsSkipped()) return;

  const FileSystem& fsys = fileSystem();
  const auto points = static_cast<std::size_t>(setting("SKELVANE_CRASH_POINTS", 100));
  const int rounds = setting("SKELVANE_CRASH_ROUNDS", 1);
  // When the kernel writes back what the run changed: at the unmount, as a
  // short run leaves it, or also between any two of the program's calls.
  const struct {
    const char* name;
    bool stepwise;
  } runs[] = {{"written back after the run", false}, {"written back after each call", true}};
  const struct {
    const char* name;
    std::size_t pieceSize;
  } models[] = {{"whole writes", 0}, {"4 KiB pieces", 4096}};
  for (const auto& run : runs) {
    const fs::path log = dir / "writes.log", start = dir / "start.img";
    std::uint64_t runStart = 0;
    ASSERT_NO_FATAL_FAILURE(logTheRun(base, run.stepwise, log, runStart));
    if (IsSkipped()) return;
    diskimage::copySparse(base, start);
    crashreplay::playBack(start, writelog::readLog(log, 0, 0, runStart));
    diskimage::punchZeroBlocks(start);
    crashreplay::Replay replay({start, dir / "replay", fsys.type, fsys.options, "state.json", oldText, newText});
    for (const auto& model : models) {
      const std::vector<writelog::Record> records = writelog::readLog(log, model.pieceSize, runStart);
      const std::string where =
          std::string(fsys.name) + ", " + scenario().name + ", " + run.name + ", " + model.name;
      SCOPED_TRACE(where);
      ASSERT_EQ(replay.prefix(records, 0), Outcome::Old);
      ASSERT_EQ(replay.prefix(records, records.size()), Outcome::New);

      const std::vector<std::size_t> at = crashreplay::crashPoints(records.size(), points);
      std::vector<std::pair<std::string, crashreplay::Tally>> tallies;
      tallies.emplace_back("prefixes", replay.prefixes(records, at));
      if (fsys.writeCache) tallies.emplace_back("write cache", replay.subsets(records, at, rounds));
      for (const auto& [kind, t] : tallies) {
        std::cout << "[ CRASH    ] " << where << ", " << kind << " of " << records.size() << " records: " << t.summary()
                  << "\n";
        EXPECT_EQ(t.of(Outcome::ValidButWrong), 0)
            << kind << ": valid JSON that is neither state, first " << t.firstWrong;
        EXPECT_EQ(t.of(Outcome::Missing), 0) << kind << ": no state file";
        EXPECT_EQ(t.of(Outcome::MountFailed), 0) << kind << ": an image that does not mount";
      }
    }
    std::cout << "[ CRASH    ] " << fsys.name << ", " << scenario().name << ", " << run.name << ": " << replay.mounts()
              << " images mounted\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashReplay,
                         ::testing::Combine(::testing::ValuesIn(kFileSystems), ::testing::ValuesIn(kScenarios)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

}  // namespace
