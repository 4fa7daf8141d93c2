/*
 * Checks the dash-doubling writer chunk by chunk against a recording writer, and that it reports
 * success even when every forwarded write fails. It also checks that install keeps one writer and,
 * in child processes, the exit codes and standard error of real parses.
 */
#include "skelvane/cliopt/cliopt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "skelvane/flag/flag.h"
#include "testutil/recording.h"

namespace skelvane {

namespace {

using testutil::RecordingWriter;
using ::testing::ElementsAreArray;

struct ChunkCase {
  std::string chunk;
  // Writes the inner writer must get, in order; a rewritten chunk gives two entries, the doubled
  // prefix then the rest, even when the rest is empty.
  std::vector<std::string> forwarded;
};

TEST(AppendDashWriter, RewritesOnlyChunksThatStartAnOptionLine) {
  const ChunkCase cases[] = {
      {"  -debug\n", {"  --", "debug\n"}},
      {"  -", {"  --", ""}},
      {"  --x", {"  --", "-x"}},  // only three bytes are looked at
      {"  -name string\n    \tSet adapter name.\n", {"  --", "name string\n    \tSet adapter name.\n"}},
      {"", {""}},
      {"  ", {"  "}},
      {" -", {" -"}},
      {" -debug\n", {" -debug\n"}},
      {"\t-debug\n", {"\t-debug\n"}},
      {"\n  -x", {"\n  -x"}},
      {"    \tSet adapter name.\n", {"    \tSet adapter name.\n"}},
      {"Usage of ./skelvane-results:\n", {"Usage of ./skelvane-results:\n"}},
      {"flag provided but not defined: -verbose\n", {"flag provided but not defined: -verbose\n"}},
  };
  for (const ChunkCase& c : cases) {
    RecordingWriter inner;
    cliopt::appendDashWriter w(inner);
    EXPECT_EQ(w.Write(c.chunk), std::nullopt) << c.chunk;
    EXPECT_THAT(inner.writes, ElementsAreArray(c.forwarded)) << c.chunk;
  }
}

TEST(AppendDashWriter, ReportsSuccessWhenTheStreamRefusesEveryWrite) {
  RecordingWriter broken;
  // Every write to the recorder now fails with this error, yet the writer must still return none.
  broken.failWith = "write /dev/stderr: broken pipe";
  cliopt::appendDashWriter w(broken);
  EXPECT_EQ(w.Write("  -debug\n"), std::nullopt);
  EXPECT_EQ(w.Write("Usage of x:\n"), std::nullopt);
  // Both halves of the option line were still attempted.
  EXPECT_THAT(broken.writes, ElementsAreArray({"  --", "debug\n", "Usage of x:\n"}));
}

TEST(Install, MakesTheProcessSetWriteThroughOneDashWriter) {
  cliopt::install();
  iox::Writer* first = &flag::commandLine().Output();
  EXPECT_NE(dynamic_cast<cliopt::appendDashWriter*>(first), nullptr);
  // Installing again must keep the same static writer as the output.
  cliopt::install();
  EXPECT_EQ(&flag::commandLine().Output(), first);
}

// The installed writer on the real standard error, with the real process end.
TEST(InstallDeathTest, ProcessSetEndsTheProcessWithItsExitCode) {
  auto parse = [](std::vector<std::string> args) {
    cliopt::install();
    bool debug = false;
    flag::commandLine().boolVar(&debug, "debug", false, "Log more.");
    flag::commandLine().parse(args);
    // Reached only if parse returns, which would fail both expectations: parse itself must end the
    // process, with 2 on an unknown option and 0 on -h.
    std::exit(99);
  };
  // The parser's message keeps one dash; only the usage line gets two.
  EXPECT_EXIT(parse({"--verbose"}), ::testing::ExitedWithCode(2),
              "^flag provided but not defined: -verbose\nUsage of .*:\n  --debug\n    \tLog more\\.\n$");
  EXPECT_EXIT(parse({"-h"}), ::testing::ExitedWithCode(0), "^Usage of .*:\n  --debug\n");
}

}  // namespace

}  // namespace skelvane
