// The adapter's entry, state and work function under the framework's test
// double, as an adapter's own tests would use it.
#include "adapter-sdk/sdk/mocks.h"

#include <gtest/gtest.h>

#include "adapter-sdk/sdk/model.h"
#include "adapter-sdk/sdk/sdk.h"
#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "adapters/skelvane-results/report.h"
#include "adapters/skelvane-results/state.h"
#include "jsonio/jsonio.h"
#include "log/logger.h"
#include "testutil/recording.h"

namespace {

template <class T>
std::string json(const T& v) {
  std::string out;
  EXPECT_FALSE(jsonio::encodeIndented(out, v));
  return out;
}

class UnderTheDouble : public ::testing::Test {
 protected:
  void SetUp() override { logutil::Init("test", {log}); }
  void TearDown() override { sdk::removeMockAdapter(); }

  // What main does, with `prepared` as the state the double hands over.
  std::shared_ptr<sdk::MockAdapterSDK> runMain(const skelvane::State& prepared, skelvane::State& state) {
    auto mock = std::make_shared<sdk::MockAdapterSDK>(meta::Any::of(prepared), logutil::NewMockLogger());
    sdk::installMockAdapter(mock);
    auto adapter = sdk::New("Skelvane Results", "ConfigureExecutable", meta::Any::of(&state));
    EXPECT_EQ(adapter.get(), mock.get());
    if (adapter) adapter->Run(meta::Any::of(&skelvane::Result));
    return mock;
  }

  std::shared_ptr<testutil::RecordingHook> log = std::make_shared<testutil::RecordingHook>();
};

TEST_F(UnderTheDouble, ResultGivesItsExitCodeAndKeepsTheState) {
  testutil::TempDir dir;
  struct Case {
    const char* name;
    bool prComment;
    int exitCode;
    const char* firstLine;
  } cases[] = {
      {"review comments disabled", false, 0, "info: Skipping Skelvane results preparation as prComment is disabled"},
      {"no report", true, 2, "info: Reading from Skelvane Comparison file: "},
  };
  for (const auto& c : cases) {
    log->lines.clear();
    skelvane::State prepared;
    prepared.Skelvane.Automation.PrComment = c.prComment;
    prepared.Skelvane.Connect.Results.Comparison.Path = (dir / "missing.json").string();
    skelvane::State state;
    auto mock = runMain(prepared, state);

    EXPECT_EQ(mock->GetExitCode(), c.exitCode) << c.name;
    ASSERT_EQ(mock->GetSavedData().type(), meta::typeOf<skelvane::State*>()) << c.name;
    EXPECT_EQ(*static_cast<skelvane::State**>(mock->GetSavedData().ptr()), &state) << c.name;
    EXPECT_EQ(json(state), json(prepared)) << c.name;
    ASSERT_FALSE(log->lines.empty()) << c.name;
    EXPECT_TRUE(log->lines.front().starts_with(c.firstLine)) << c.name << ": " << log->lines.front();
  }
  EXPECT_TRUE(log->lines.back().starts_with("error: Unable to read Skelvane Comparison JSON report file"))
      << log->lines.back();
}

// The model the double derives is the one the built program prints.
TEST_F(UnderTheDouble, GetModelIsTheModelOptionsOutput) {
  sdk::MockAdapterSDK mock(meta::Any::of(skelvane::State{}), logutil::NewMockLogger());
  auto [model, err] = mock.GetModel();
  ASSERT_FALSE(err) << err->message;
  model->Name = "Skelvane Results";
  model->Type = "ConfigureExecutable";
  model->Config.Command = std::vector<std::string>{"skelvane-results"};

  testutil::TempDir dir;
  testutil::RunOptions o;
  o.cwd = dir.path();
  auto r = testutil::run(programPath(), {"--model"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json(*model), r.out);
  EXPECT_TRUE(log->lines.empty());
}

}  // namespace
