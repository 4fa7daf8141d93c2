// Limits of a hostile host away from the save: a report that another process
// changes while the run reads it.
#include <string_view>

#include <gtest/gtest.h>

#include "adapters/skelvane-results/blackbox_fixture.h"

namespace {

class HostLimits : public Adapter {};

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
