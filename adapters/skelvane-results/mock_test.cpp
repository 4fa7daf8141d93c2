// The adapter's entry, state and work function under the framework's test
// double, as an adapter's own tests would use it.
#include "skelvane/sdk/mocks.h"

#include <gtest/gtest.h>

#include "adapters/skelvane-results/report.h"
#include "adapters/skelvane-results/state.h"
#include "adapters/skelvane-results/testing/blackbox_fixture.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/log/logger.h"
#include "skelvane/sdk/model.h"
#include "skelvane/sdk/sdk.h"
#include "testutil/recording.h"

// The framework's modules by their short names.
namespace meta = skelvane::meta;
namespace jsonio = skelvane::jsonio;
namespace logutil = skelvane::logutil;
namespace sdk = skelvane::sdk;

namespace {

// Encodes a value as indented JSON, the same text the built program prints for its model; an error
// from encodeIndented fails the current test, and whatever text was written is still returned.
template <class T>
std::string json(const T& v) {
  std::string out;
  EXPECT_FALSE(jsonio::encodeIndented(out, v));
  return out;
}

// Each test starts with the logger writing into a recording hook and ends by removing the
// installed double, so the next test installs its own.
class UnderTheDouble : public ::testing::Test {
 protected:
  void SetUp() override { logutil::Init("test", {log}); }
  void TearDown() override { sdk::removeMockAdapter(); }

  // What main does, with `prepared` as the state the double hands over.
  std::shared_ptr<sdk::MockAdapterSDK> runMain(const results::State& prepared, results::State& state) {
    // The double hands over the prepared state and logs through a mock logger; once it is
    // installed, sdk::New must return this same object, as the check below confirms.
    auto mock = std::make_shared<sdk::MockAdapterSDK>(meta::Any::of(prepared), logutil::NewMockLogger());
    sdk::installMockAdapter(mock);
    auto adapter = sdk::New("Skelvane Results", "ConfigureExecutable", meta::Any::of(&state));
    EXPECT_EQ(adapter.get(), mock.get());
    // The guard keeps a null adapter from being dereferenced when that check has already failed.
    if (adapter) adapter->Run(meta::Any::of(&results::Result));
    return mock;
  }

  // Collects each line the logger writes as "level: message" text, in order, for the tests to
  // inspect.
  std::shared_ptr<testutil::RecordingHook> log = std::make_shared<testutil::RecordingHook>();
};

// Two cases: with prComment off the work function skips and exits 0; with it on and no report file
// it fails the read with exit 2. In both, the saved data is a pointer to the very state object
// passed to New, and that state ends equal to the prepared one.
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
    // Cleared per case so that front() is this case's first line.
    log->lines.clear();
    results::State prepared;
    prepared.Skelvane.Automation.PrComment = c.prComment;
    // The temporary directory is empty, so the report is never found.
    prepared.Skelvane.Connect.Results.Comparison.Path = (dir / "missing.json").string();
    results::State state;
    auto mock = runMain(prepared, state);

    EXPECT_EQ(mock->GetExitCode(), c.exitCode) << c.name;
    ASSERT_EQ(mock->GetSavedData().type(), meta::typeOf<results::State*>()) << c.name;
    EXPECT_EQ(*static_cast<results::State**>(mock->GetSavedData().ptr()), &state) << c.name;
    EXPECT_EQ(json(state), json(prepared)) << c.name;
    ASSERT_FALSE(log->lines.empty()) << c.name;
    EXPECT_TRUE(log->lines.front().starts_with(c.firstLine)) << c.name << ": " << log->lines.front();
  }
  // After the loop, the last line belongs to the second case, the failed read.
  EXPECT_TRUE(log->lines.back().starts_with("error: Unable to read Skelvane Comparison JSON report file"))
      << log->lines.back();
}

// The model the double derives is the one the built program prints.
TEST_F(UnderTheDouble, GetModelIsTheModelOptionsOutput) {
  // The model is derived from an empty State; name, type and command are set here to what the
  // built program prints.
  sdk::MockAdapterSDK mock(meta::Any::of(results::State{}), logutil::NewMockLogger());
  auto [model, err] = mock.GetModel();
  ASSERT_FALSE(err) << err->message;
  model->Name = "Skelvane Results";
  model->Type = "ConfigureExecutable";
  model->Config.Command = std::vector<std::string>{"skelvane-results"};

  testutil::TempDir dir;
  testutil::RunOptions o;
  o.cwd = dir.path();
  // Run in an empty temporary directory, since --model needs no state file.
  auto r = testutil::run(programPath(), {"--model"}, o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json(*model), r.out);
  // Deriving the model logs nothing.
  EXPECT_TRUE(log->lines.empty());
}

}  // namespace
