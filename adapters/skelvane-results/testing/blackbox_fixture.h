// The fixture of the black-box tests: the built program run as the host runs
// it, in a temporary directory with a state file.
#pragma once

#include <sys/stat.h>

#include <optional>

#include <gtest/gtest.h>

#include "testutil/testutil.h"

namespace fs = std::filesystem;
using testutil::readText;
using testutil::writeText;

// Whether the program and the tests run under AddressSanitizer, which takes
// over the allocations and limits that some tests impose.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The built program.
inline std::string programPath() { return SKELVANE_BINARY_DIR "/adapters/skelvane-results/skelvane-results"; }

class Adapter : public ::testing::Test {
 protected:
  testutil::RunResult run(const std::vector<std::string>& args = {"state.json"}, testutil::RunOptions o = {}) {
    o.cwd = dir.path();
    return testutil::run(programPath(), args, o);
  }
  fs::path state() const { return dir / "state.json"; }
  std::string stateText() const { return readText(state()); }
  testutil::TempDir dir;
};

// A state with review comments enabled and the given report path.
inline std::string stateWithReport(const std::string& reportPath, const std::string& issues = "null",
                                   const std::string& extra = "") {
  return R"({"skelvane":{"connect":{"results":{"comparison":{"path":")" + reportPath +
         R"("}}},"automation":{"prComment":true}},"commenter":{"issues":)" + issues + "}" + extra + "}";
}

// One issue of a comparison report; `extra` is appended inside the object.
inline std::string issueJson(const std::string& key, int line, bool present, const std::string& extra = "") {
  return R"({"mergeKey":")" + key + R"(","strippedMainEventFilePathname":"src/a.c","mainEventLineNumber":)" +
         std::to_string(line) + R"(,"mainEventColumnNumber":3,"issueTypeDescription":"Leak","cweCategory":"772",)" +
         R"("impact":"High","mainEventDescription":"d","presentInReferenceSnapshot":)" +
         (present ? "true" : "false") + extra + "}";
}

// A list of one review-comment record, uid "old", for a state's "issues".
inline constexpr char kOldIssues[] =
    R"([{"uid":"old","file":"f","lineNumber":1,"from":"x","commentType":"string","comment":"c",)"
    R"("commentTable":{"heads":null,"records":null}}])";

// A report whose issues are all new, with keys k1 to kn and line numbers 1 to n.
inline std::string reportOfNewIssues(int n) {
  std::string r = R"({"issues":[)";
  for (int i = 1; i <= n; ++i) r += (i > 1 ? "," : "") + issueJson("k" + std::to_string(i), i, false);
  return r + "]}";
}

// A report of `n` new issues with keys `key`1000001 on, each with a local
// effect of 1000 bytes: about 1.3 KB of state per issue. Reports of the same
// `n` and different keys make states of the same length.
inline std::string reportOfLongIssues(char key, int n) {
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
inline std::optional<std::string> savedByARunAlone(const std::string& before, const fs::path& report) {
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

inline struct stat statOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}
