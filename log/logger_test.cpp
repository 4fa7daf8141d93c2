/*
 * Checks the process-wide default logger: its console lines before any Init, then what Init routes
 * to hooks, then that Init without hooks writes nothing. The tests share that one default logger
 * and each Init replaces it, so they depend on running in the order written; the first test needs
 * nothing to have logged or called Init earlier in the process. Standard output and error are
 * captured around the calls, and recording hooks keep each record's text and fields.
 */
#include "skelvane/log/logger.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "skelvane/log/exported.h"
#include "testutil/recording.h"

namespace skelvane::logutil {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

using testutil::RecordingHook;

// The text of each record's "logger" field, "-" where there is none.
std::vector<std::string> loggerNames(const RecordingHook& hook) {
  std::vector<std::string> names;
  for (const auto& fields : hook.fields) {
    // "-" marks a record without the field; the name is cleared before appendText because
    // appendText appends.
    std::string name = "-";
    if (auto it = fields.find("logger"); it != fields.end()) {
      name.clear();
      it->second.appendText(name);
    }
    names.push_back(name);
  }
  return names;
}

// Runs first in this file: nothing has called Init yet.
TEST(DefaultLogger, BeforeInitWritesConsoleLinesAtInfo) {
  CaptureStdout();
  // The default threshold is info: Info passes and Debugf (debug, 5) exceeds it, so exactly one
  // line appears.
  Info("hello ", 1);
  Debugf("hidden %d", 2);
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find(" [default] INFO: hello 1\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("hidden"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST(DefaultLogger, InitRoutesEveryLevelButTraceToTheHooksThatListIt) {
  auto all = std::make_shared<RecordingHook>();
  auto warnOnly = std::make_shared<RecordingHook>(std::vector<Level>{WarnLevel});
  // Init sets the threshold to debug, so Debugf reaches the hooks, while the Logf at trace (6)
  // still exceeds it: seven records, not eight. warnOnly is filed only under warn, so it gets the
  // two warnings.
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
  // The expectations show spacing: Info("a", "b") gives "ab" while Error(1, 2) gives "1 2", and an
  // error argument contributes its message, as in "ex".
  Error(1, 2);
  defaultLogger().Logf(logcore::Level::Trace, "trace");
  EXPECT_EQ(all->lines, (std::vector<std::string>{"debug: d1", "info: i-2", "warning: w3", "error: ex", "info: ab",
                                                  "warning: werr", "error: 1 2"}));
  EXPECT_EQ(loggerNames(*all), std::vector<std::string>(7, "svc"));
  EXPECT_EQ(warnOnly->lines, (std::vector<std::string>{"warning: w3", "warning: werr"}));
  EXPECT_EQ(loggerNames(*warnOnly), std::vector<std::string>(2, "svc"));
}

TEST(DefaultLogger, InitWithoutHooksWritesNothing) {
  Init("quiet", {});
  CaptureStdout();
  CaptureStderr();
  // Log at fatal only logs and never exits, so every level can be tried; with a discarding output
  // and no hooks nothing reaches either stream.
  for (Level l : AllLevels) defaultLogger().Log(l, "m");
  Error("e");
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
}

}  // namespace
}  // namespace skelvane::logutil
