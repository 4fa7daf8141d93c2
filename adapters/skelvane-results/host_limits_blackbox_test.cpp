// Limits of a hostile host away from the save: too little memory, a log past
// the file-size limit, and a report that another process changes while the
// run reads it.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/testing/blackbox_fixture.h"

namespace {

class HostLimits : public Adapter {};

constexpr rlim_t kMiB = 1 << 20;

// n issues, each `{}`: three bytes of text for a whole record in memory.
std::string manyEmpty(std::size_t n) {
  std::string list = "[";
  list.reserve(3 * n + 2);
  for (std::size_t i = 0; i < n; ++i) list += i > 0 ? ",{}" : "{}";
  return list + "]";
}

// A report of `n` new issues whose local effects are `bytes` of '<' each: read
// as they stand, and six times as long in each comment, which holds them as
// the state writes them, as \u003c.
std::string reportOfLongEffects(int n, std::size_t bytes) {
  const std::string effect(bytes, '<');
  std::string r = R"({"issues":[)";
  for (int i = 1; i <= n; ++i) {
    r += (i > 1 ? "," : "") + issueJson("k" + std::to_string(i), i, false, R"(,"localEffect":")" + effect + "\"");
  }
  return r + "]}";
}

// A report of one new issue whose merge key is `bytes` of '<': the record's
// key holds them as they stand, and the state six times as long.
std::string reportOfLongKey(std::size_t bytes) {
  return R"({"issues":[)" + issueJson(std::string(bytes, '<'), 1, false, "") + "]}";
}

// Running out of memory fails the step that meets it, with the text of
// ENOMEM, and never ends the process otherwise.
TEST_F(HostLimits, OutOfMemoryFailsTheStepThatMeetsIt) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits leave";
  const std::string read = "Reading from Skelvane Comparison file: report.json\n";
  const std::string cannotRead = "Unable to read Skelvane Comparison JSON report file, due to the error \n";
  const std::string cannotParse = "Unable to parse Skelvane Comparison JSON report, , due to the error \n";
  const std::string noMemory = "cannot allocate memory\n";
  struct Case {
    const char* name;
    rlim_t addressSpace;
    std::string reportPath;  // report.json, as the state names it
    std::function<void(const fs::path& report)> makeReport;
    std::string state;  // "" for a state with the old record that names the report
    int exitCode;
    std::string out;
    bool saved;  // else the state file stays as it was
  } cases[] = {
      // Read on and on until the memory runs out.
      {"report /dev/zero", 2048 * kMiB, "/dev/zero", nullptr, "", 2,
       "Reading from Skelvane Comparison file: /dev/zero\n" + cannotRead + noMemory, true},
      {"report larger than the memory", 256 * kMiB, "report.json",
       [](const fs::path& p) {
         writeText(p, "");
         fs::resize_file(p, std::uintmax_t{1} << 30);
       },
       "", 2, read + cannotRead + noMemory, true},
      {"decoding the report", 256 * kMiB, "report.json",
       [](const fs::path& p) { writeText(p, R"({"issues":)" + manyEmpty(3'000'000) + "}"); }, "", 2,
       read + cannotParse + noMemory, true},
      {"formatting the comments", 256 * kMiB, "report.json",
       [](const fs::path& p) { writeText(p, reportOfLongEffects(150, 1'000'000)); }, "", 2,
       read + cannotParse + noMemory, true},
      {"loading the state", 256 * kMiB, "report.json", nullptr,
       R"({"skelvane":{"automation":{"prComment":false}},"commenter":{"issues":)" + manyEmpty(3'000'000) + "}}", 1,
       noMemory, false},
      {"encoding the state", 256 * kMiB, "report.json",
       [](const fs::path& p) { writeText(p, reportOfLongKey(40'000'000)); }, "", 1, read + noMemory, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.makeReport) c.makeReport(dir / "report.json");
    const std::string before = c.state.empty() ? stateWithReport(c.reportPath, kOldIssues) : c.state;
    writeText(state(), before);
    testutil::RunOptions o;
    o.limits = {{RLIMIT_AS, c.addressSpace}};
    auto r = run({"state.json"}, o);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    if (c.saved) {
      EXPECT_NE(stateText().find(R"("uid": "old")"), std::string::npos);
    } else {
      EXPECT_TRUE(stateText() == before);
    }
    fs::remove(dir / "report.json");
  }
}

// Past the file-size limit every log line fails as a write fails, and the run
// goes on to its end.
TEST_F(HostLimits, LogPastTheFileSizeLimit) {
  const std::string log(100 << 10, 'l');
  writeText(dir / "log", log);
  writeText(dir / "report.json", reportOfNewIssues(1));
  writeText(state(), stateWithReport("report.json", kOldIssues));
  testutil::RunOptions o;
  o.stdoutMode = testutil::StdoutMode::AppendedToFile;
  o.stdoutFile = dir / "log";
  o.limits = {{RLIMIT_FSIZE, 64 << 10}};
  auto r = run({"state.json"}, o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "Failed to fire hook: write /dev/stdout: file too large\n");
  EXPECT_EQ(readText(dir / "log"), log);
  EXPECT_NE(stateText().find(R"("uid": "k1")"), std::string::npos);
}

// The report is read into the run's own memory: cutting the file short while
// its issues are formatted changes nothing of the run.
TEST_F(HostLimits, ReportCutShortWhileItsIssuesAreFormatted) {
  // Issues without line numbers, each logged with its long merge key: the
  // log fills the pipe long before the last issue is reached.
  constexpr int kIssues = 5000;
  const std::string key(1000, 'k');
  std::string report = R"({"issues":[)";
  for (int i = 0; i < kIssues; ++i) report += (i > 0 ? "," : "") + issueJson(key, 0, false);
  writeText(dir / "report.json", report + "]}");
  writeText(state(), stateWithReport("report.json", kOldIssues));
  bool cut = false;
  testutil::RunOptions o;
  o.whileRunning = [&](pid_t, std::string_view out) {
    if (!cut && out.find("No line number found") != std::string_view::npos) {
      fs::resize_file(dir / "report.json", 0);
      cut = true;
    }
  };
  auto r = run({"state.json"}, o);
  EXPECT_TRUE(cut);
  EXPECT_EQ(r.exitCode, 0);
  const std::string line = "No line number found for skelvane issue with ID " + key + "\n";
  std::size_t lines = 0;
  for (std::size_t at = r.out.find(line); at != std::string::npos; at = r.out.find(line, at + line.size())) ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(kIssues));
  EXPECT_NE(stateText().find(R"("issues": null)"), std::string::npos);
}

}  // namespace
