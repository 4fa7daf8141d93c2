// Log modes as the host sees them on standard output.
#include <chrono>
#include <regex>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

class Logging : public Adapter {};

const char kReadError[] = "Unable to read Skelvane Comparison JSON report file, due to the error \nno such file or directory";

TEST_F(Logging, DefaultModeWritesBareMessages) {
  // The path ends with a line feed, so the first message gets no second one.
  writeText(state(), stateWithReport("gone<&>.json\\n"));
  for (auto args : std::vector<std::vector<std::string>>{{"state.json"}, {"--json-log", "state.json"},
                                                           {"--debug", "state.json"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, std::string("Reading from Skelvane Comparison file: gone<&>.json\n") + kReadError + "\n");
    EXPECT_EQ(r.err, "");
  }
  writeText(state(), R"({"skelvane":{"automation":{"prComment":true}}})");
  EXPECT_EQ(run().out, "No skelvane data found\n");  // debug is written in this mode
}

TEST_F(Logging, NewLogModeWritesConsoleLines) {
  writeText(state(), stateWithReport("gone.json"));
  auto r = run({"--new-log", "state.json"});
  EXPECT_EQ(r.exitCode, 2);
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{4} \S+)";
  std::regex expected("^" + stamp + R"( \[Skelvane Results\] INFO: Reading from Skelvane Comparison file: gone\.json\n)" +
                      stamp + R"( \[Skelvane Results\] ERROR: Unable to read Skelvane Comparison JSON report file, )" +
                      R"(due to the error \nno such file or directory\n$)");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;

  writeText(state(), R"({"skelvane":{"automation":{"prComment":true}}})");
  EXPECT_EQ(run({"--new-log", "state.json"}).out, "");  // debug needs the debug option
  EXPECT_TRUE(std::regex_match(run({"--new-log", "--debug", "state.json"}).out,
                               std::regex("^" + stamp + R"( \[Skelvane Results\] DEBUG: No skelvane data found\n$)")));
}

TEST_F(Logging, JsonLogModeWritesOneObjectPerLine) {
  writeText(state(), stateWithReport("a<b>&c.json"));
  auto r = run({"--new-log", "--json-log", "--name", "step", "state.json"});
  EXPECT_EQ(r.exitCode, 2);
  const std::string time = R"("time":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{4} \S+")";
  std::regex expected(
      R"(^\{"level":"info","logger":"step","msg":"Reading from Skelvane Comparison file: a\\u003cb\\u003e\\u0026c\.json",)" +
      time + R"(\}\n)" +
      R"(\{"level":"error","logger":"step","msg":"Unable to read Skelvane Comparison JSON report file, due to the error \\nno such file or directory",)" +
      time + R"(\}\n$)");
  EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

// The zone is shown as the time zone database names it, numeric names included.
TEST_F(Logging, TimeShowsTheZoneAbbreviation) {
  writeText(state(), R"({"skelvane":{"automation":{"prComment":true}}})");
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{4} )";
  for (auto [zone, abbreviation] : {std::pair{"Asia/Dubai", R"(\+04)"}, {"America/Sao_Paulo", "-03"}, {"UTC", "UTC"}}) {
    testutil::ScopedTimeZone tz(zone);
    std::string console = run({"--new-log", "--debug", "state.json"}).out;
    EXPECT_TRUE(std::regex_match(
        console, std::regex("^" + time + abbreviation + R"( \[Skelvane Results\] DEBUG: No skelvane data found\n$)")))
        << zone << ": " << console;
    std::string json = run({"--new-log", "--json-log", "--debug", "state.json"}).out;
    EXPECT_TRUE(std::regex_match(json, std::regex(R"(^\{"level":"debug","logger":"Skelvane Results",)"
                                                  R"("msg":"No skelvane data found","time":")" +
                                                  time + abbreviation + R"("\}\n$)")))
        << zone << ": " << json;
  }
}

TEST_F(Logging, NewLogFromTheHostBlock) {
  writeText(state(), stateWithReport("gone.json", "null", R"(,"ostrel":{"log":{"newlog":true,"jsonlog":true}})"));
  auto r = run();
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out.rfind("{\"level\":\"info\",\"logger\":\"Skelvane Results\",", 0), 0u) << r.out;
}

// A host may hand over a non-blocking pipe and read it late: the log waits for
// room instead of dropping what does not fit. Each issue without a line number
// gives a debug line, about 3 MB in all, some fifty times what the pipe holds.
TEST_F(Logging, ASlowNonBlockingReaderGetsEveryByte) {
  std::string report = R"({"issues":[)";
  for (int i = 1; i <= 50000; ++i) report += (i > 1 ? "," : "") + issueJson("k\\\"<&>" + std::to_string(i), 0, false);
  writeText(dir / "report.json", report + "]}");
  writeText(state(), stateWithReport("report.json"));
  const std::string expected = run({"--debug", "state.json"}).out;
  ASSERT_GT(expected.size(), 2'000'000u);

  testutil::RunOptions slow;
  slow.nonBlockingStdout = true;
  slow.readAfter = std::chrono::milliseconds(300);
  auto r = run({"--debug", "state.json"}, slow);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == expected) << r.out.size() << " of " << expected.size() << " bytes arrived";

  // Standard error on the same pipe, and a save that fails after the whole
  // log: its error line arrives last.
  testutil::RunOptions failing = slow;
  failing.stderrToStdout = true;
  failing.cwd = dir.path();
  const std::string program = testutil::programAsOrdinaryUser(programPath(), dir.path(), {}, failing);
  fs::permissions(state(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  r = testutil::run(program, {"--debug", "state.json"}, failing);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out == expected + "open state.json: permission denied\n")
      << r.out.size() << " bytes, ending: " << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 200));
}

}  // namespace
