/*
 * Tests the console hook: the levels it lists for a threshold, and its output inside a logger set
 * up like Init's, discarding its own output at threshold debug, so every visible byte comes from
 * the hook. Writes go to recording writers, which also let a write fail, and error reports go to a
 * second recording writer. The zone is fixed to UTC so the time text ends in " UTC".
 */
#include "skelvane/log/writer.h"

#include <gtest/gtest.h>

#include "skelvane/log/formatter.h"
#include "skelvane/logcore/json_formatter.h"
#include "testutil/recording.h"
#include "testutil/testutil.h"

namespace skelvane::logutil {
namespace {

using testutil::RecordingWriter;

TEST(ConsoleWriter, TakesLevelsUpToItsThreshold) {
  EXPECT_EQ(NewConsoleWriter(InfoLevel, false)->Levels(),
            (std::vector<Level>{PanicLevel, FatalLevel, ErrorLevel, WarnLevel, InfoLevel}));
  EXPECT_EQ(NewConsoleWriter(DebugLevel, true)->Levels(),
            (std::vector<Level>{PanicLevel, FatalLevel, ErrorLevel, WarnLevel, InfoLevel, DebugLevel}));
}

class CommonWriterTest : public ::testing::Test {
 protected:
  // A logger like Init's, with one console hook up to `level` writing to `out`.
  std::shared_ptr<logcore::Logger> loggerWith(Level level, std::shared_ptr<const logcore::Formatter> f) {
    auto logger = logcore::New();
    logger->SetOutput(iox::discard());
    // Failure reports from hooks go to err, so the failed-write test can read them.
    logger->setErrorOutput(err);
    // With the logger at debug, only the hook's own level list filters records.
    logger->SetLevel(DebugLevel);
    logger->AddHook(std::make_shared<commonWriter>(level, std::move(f), out));
    return logger;
  }
  RecordingWriter out, err;
  testutil::ScopedTimeZone tz{"UTC0"};
};

TEST_F(CommonWriterTest, ConsoleLinesOneWriteEach) {
  auto entry = loggerWith(InfoLevel, std::make_shared<ConsoleFormatter>(false))->WithField("logger", "svc");
  // Debug passes the logger but the hook is filed only up to info, so two writes remain; the
  // console line keeps the embedded line feed.
  entry.Debug("not taken");
  entry.Info("a\nb");
  entry.Warn("w");
  ASSERT_EQ(out.writes.size(), 2u);
  EXPECT_TRUE(out.writes[0].ends_with(" UTC [svc] INFO: a\nb\n")) << out.writes[0];
  EXPECT_TRUE(out.writes[1].ends_with(" UTC [svc] WARNING: w\n")) << out.writes[1];
}

TEST_F(CommonWriterTest, JSONLinesStayOnOneLine) {
  auto entry = loggerWith(DebugLevel, std::make_shared<logcore::JSONFormatter>())->WithField("logger", "svc");
  entry.Debug("a\n<b>");
  ASSERT_EQ(out.writes.size(), 1u);
  EXPECT_TRUE(out.writes[0].starts_with(R"({"level":"debug","logger":"svc","msg":"a\n\u003cb\u003e","time":")"))
      << out.writes[0];
  EXPECT_TRUE(out.writes[0].ends_with(" UTC\"}\n"));
}

TEST_F(CommonWriterTest, FailedWriteIsReportedAndTheNextRecordStillWritten) {
  auto entry = loggerWith(InfoLevel, std::make_shared<ConsoleFormatter>(false))->WithField("logger", "svc");
  // The failing writer records the write yet returns this error, which the logger reports as
  // "Failed to fire hook: " plus its message.
  out.failWith = "write /dev/stdout: broken pipe";
  entry.Info("lost");
  out.failWith.reset();
  entry.Info("kept");
  EXPECT_EQ(err.writes, std::vector<std::string>{"Failed to fire hook: write /dev/stdout: broken pipe\n"});
  ASSERT_EQ(out.writes.size(), 2u);
  EXPECT_TRUE(out.writes[0].ends_with("INFO: lost\n"));  // refused
  EXPECT_TRUE(out.writes[1].ends_with("INFO: kept\n"));
}

TEST(ConsoleWriter, JSONModeWritesToStandardOutput) {
  auto logger = logcore::New();
  // The threshold stays at the library default, info, so the warning passes, and the discarded
  // output leaves only the hook's text on standard output.
  logger->SetOutput(iox::discard());
  logger->AddHook(NewConsoleWriter(InfoLevel, true));
  ::testing::internal::CaptureStdout();
  logger->WithField("logger", "svc").Warn("w");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(out.starts_with(R"({"level":"warning","logger":"svc","msg":"w","time":")")) << out;
}

}  // namespace
}  // namespace skelvane::logutil
