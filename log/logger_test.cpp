#include "log/logger.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "log/exported.h"

namespace logutil {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Records "<level>|<logger>|<message>" for each record it is given.
class RecordingHook : public logcore::Hook {
 public:
  explicit RecordingHook(std::vector<Level> levels) : levels_(std::move(levels)) {}
  strfmt::MaybeError Fire(const logcore::Entry& e) override {
    std::string line(logcore::LevelText(e.Level));
    line += "|";
    if (auto it = e.Data.find("logger"); it != e.Data.end()) it->second.AppendText(line);
    fired.push_back(line + "|" + e.Message);
    return std::nullopt;
  }
  std::vector<Level> Levels() override { return levels_; }
  std::vector<std::string> fired;

 private:
  std::vector<Level> levels_;
};

// Runs first in this file: nothing has called Init yet.
TEST(DefaultLogger, BeforeInitWritesConsoleLinesAtInfo) {
  CaptureStdout();
  Info("hello ", 1);
  Debugf("hidden %d", 2);
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find(" [default] INFO: hello 1\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("hidden"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST(DefaultLogger, InitRoutesEveryLevelButTraceToTheHooksThatListIt) {
  auto all = std::make_shared<RecordingHook>(std::vector<Level>(AllLevels.begin(), AllLevels.end()));
  auto warnOnly = std::make_shared<RecordingHook>(std::vector<Level>{WarnLevel});
  Init("svc", {all, warnOnly});
  // Held as the interface, it is still an entry with the one field "logger".
  const Logger& held = defaultLogger();
  const auto* entry = dynamic_cast<const logcore::Entry*>(&held);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Data.size(), 1u);
  Debugf("d%s", "1");
  Infof("%s-%d", "i", 2);
  Warnf("w%v", 3);
  Errorf("e%v", strfmt::Error{"x"});
  Info("a", "b");
  Warn(strfmt::Error{"werr"});
  Error(1, 2);
  defaultLogger().Logf(logcore::Level::Trace, "trace");
  EXPECT_EQ(all->fired, (std::vector<std::string>{"debug|svc|d1", "info|svc|i-2", "warning|svc|w3", "error|svc|ex",
                                                  "info|svc|ab", "warning|svc|werr", "error|svc|1 2"}));
  EXPECT_EQ(warnOnly->fired, (std::vector<std::string>{"warning|svc|w3", "warning|svc|werr"}));
}

TEST(DefaultLogger, InitWithoutHooksWritesNothing) {
  Init("quiet", {});
  CaptureStdout();
  CaptureStderr();
  for (Level l : AllLevels) defaultLogger().Log(l, "m");
  Error("e");
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
}

}  // namespace
}  // namespace logutil
