// The author's adapters run as the host runs them: a state file in; the exit
// code, the output and the rewritten file out.
#include <gtest/gtest.h>

#include "testutil/testutil.h"

namespace {

constexpr const char* kState = R"({"job":{"status":"queued"}})";
constexpr const char* kDone = "{\n  \"job\": {\n    \"status\": \"done\"\n  }\n}\n";

TEST(AuthorCases, RunTheWorkFunctionAndSaveTheState) {
  struct Case {
    const char* program;
    int exitCode;
  } cases[] = {
      {ENUM_RESULT, 5},   // the enumeration's value
      {SHARED_STATE, 0},  // the record the std::shared_ptr holds is worked on and saved
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    testutil::writeText(dir / "state.json", kState);
    testutil::RunOptions options;
    options.cwd = dir.path();
    auto r = testutil::run(c.program, {"state.json"}, options);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.program;
    EXPECT_EQ(r.out, "") << c.program;
    EXPECT_EQ(r.err, "") << c.program;
    EXPECT_EQ(testutil::readText(dir / "state.json"), kDone) << c.program;
  }
}

}  // namespace
