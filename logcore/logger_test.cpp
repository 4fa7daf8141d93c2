/*
 * Exercises the logger end to end, using one recording writer for output, another for error
 * reports, and an exit function that records codes instead of ending the process. The tests cover
 * the level threshold, how operands join into a message, Fatal exiting with code 1, and entries as
 * copies that carry fields and keep their logger alive. They also cover hooks filed by level and
 * run before the output, and where formatter, writer and hook failures are reported.
 */
#include "skelvane/logcore/logger.h"

#include <gtest/gtest.h>

#include "testutil/recording.h"

namespace skelvane::logcore {
namespace {

using testutil::RecordingHook;
using testutil::RecordingWriter;

// "<level>|<message>|k=v,..." per record, or the given failure.
class PlainFormatter : public Formatter {
 public:
  // A set failWith makes every record fail, which drives the logger's formatter-failure report.
  strfmt::MaybeError Format(const Entry& e, std::string& out) const override {
    if (failWith) return strfmt::Error{*failWith};
    out.append(levelText(e.Level)).append("|").append(e.Message).append("|");
    for (const auto& [k, v] : e.Data) {
      out.append(k).append("=");
      v.appendText(out);
      out.append(",");
    }
    return std::nullopt;
  }
  std::optional<std::string> failWith;
};

class LoggerTest : public ::testing::Test {
 protected:
  // The exit function must be replaced, since the default flushes stdio and ends the process at
  // the first Fatal.
  LoggerTest() {
    logger->SetOutput(out);
    logger->setErrorOutput(err);
    logger->SetFormatter(formatter);
    logger->setExitFunc([this](int code) { exits.push_back(code); });
  }
  std::shared_ptr<Logger> logger = New();
  RecordingWriter out, err;
  std::shared_ptr<PlainFormatter> formatter = std::make_shared<PlainFormatter>();
  std::vector<int> exits;
};

TEST_F(LoggerTest, WritesOneRecordPerCallAtOrAboveThreshold) {
  // At the default threshold, Debug and Trace records are dropped and never formatted.
  logger->Debug("hidden");
  logger->Logf(Level::Trace, "%s", "hidden");
  // Operands join without a space next to a text ("a","b" gives "ab"; "s",1 gives "s1") and with
  // one space between two non-texts (1,2 gives "1 2"); Panic writes but does not exit.
  logger->Info("a", "b");
  logger->Warn(1, 2);
  logger->Errorf("%s=%d %v", "k", 3, strfmt::Error{"boom"});
  logger->Log(Level::Panic, "s", 1, 2, strfmt::Error{"e"});
  logger->Info();
  EXPECT_EQ(out.writes, (std::vector<std::string>{"info|ab|", "warning|1 2|", "error|k=3 boom|", "panic|s1 2 e|",
                                                  "info||"}));
  EXPECT_TRUE(err.writes.empty());
  EXPECT_TRUE(exits.empty());

  logger->SetLevel(Level::Trace);
  logger->Logf(Level::Trace, "t");
  EXPECT_EQ(out.writes.back(), "trace|t|");
}

TEST_F(LoggerTest, FatalExitsWithOneEvenBelowThreshold) {
  logger->Fatalf("bye %d", 7);
  EXPECT_EQ(out.writes, std::vector<std::string>{"fatal|bye 7|"});
  logger->SetLevel(Level::Panic);
  // With the threshold at Panic, the Fatal record is not written, yet the exit function still runs
  // with 1.
  logger->WithField("k", "v").Fatal("quiet");
  EXPECT_EQ(out.writes.size(), 1u);
  EXPECT_EQ(exits, (std::vector<int>{1, 1}));
}

// Code written against the interface reaches the logger's and the entry's own operations.
void everyOperation(const FieldLogger& l) {
  l.Debug("hidden");
  l.Debugf("%s", "hidden");
  l.Error("e", 1);
  l.Errorf("e%d", 2);
  l.Fatal("f");
  l.Fatalf("f%d", 3);
  l.Info("i");
  l.Infof("i%s", "f");
  l.Log(Level::Warn, "l");
  l.Logf(Level::Error, "l%v", "f");
  l.Warn("w");
  l.Warnf("w%d", 4);
  l.WithField("n", 1).Info("wf");
  l.WithFields({{"n", 2}}).Info("wfs");
}

TEST_F(LoggerTest, LoggerAndEntryServeThroughTheInterface) {
  everyOperation(*logger);
  // The second pass goes through an entry, so each record also carries k=v alongside the fields
  // added by WithField and WithFields.
  everyOperation(logger->WithField("k", "v"));
  EXPECT_EQ(out.writes, (std::vector<std::string>{
                            "error|e1|", "error|e2|", "fatal|f|", "fatal|f3|", "info|i|", "info|if|", "warning|l|",
                            "error|lf|", "warning|w|", "warning|w4|", "info|wf|n=1,", "info|wfs|n=2,",
                            "error|e1|k=v,", "error|e2|k=v,", "fatal|f|k=v,", "fatal|f3|k=v,", "info|i|k=v,",
                            "info|if|k=v,", "warning|l|k=v,", "error|lf|k=v,", "warning|w|k=v,", "warning|w4|k=v,",
                            "info|wf|k=v,n=1,", "info|wfs|k=v,n=2,"}));
  // Two Fatal calls per pass over two passes give four recorded exits.
  EXPECT_EQ(exits, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(LoggerTest, EntriesCarryFieldsWithoutChangingTheirSource) {
  Entry base = logger->WithField("logger", "a");
  // WithFields copies the entry and replaces "logger" only in the copy, so base keeps its single
  // field.
  Entry more = base.WithFields({{"logger", "b"}, {"n", 5}, {"ok", true}});
  base.Info("x");
  more.Info("y");
  EXPECT_EQ(out.writes, (std::vector<std::string>{"info|x|logger=a,", "info|y|logger=b,n=5,ok=true,"}));
  EXPECT_EQ(base.Data.size(), 1u);
}

TEST_F(LoggerTest, EntryKeepsItsLoggerAlive) {
  Entry e = logger->WithField("k", 1);
  // Dropping the fixture's pointer leaves the entry as the logger's only owner, and the record is
  // still written.
  logger.reset();
  e.Info("still");
  EXPECT_EQ(out.writes, std::vector<std::string>{"info|still|k=1,"});
}

TEST_F(LoggerTest, HooksFiledByLevelRunInOrderBeforeTheOutput) {
  auto errorsOnly = std::make_shared<RecordingHook>(std::vector<Level>{Level::Error});
  auto infoAndError = std::make_shared<RecordingHook>(std::vector<Level>{Level::Info, Level::Error});
  logger->AddHook(errorsOnly);
  logger->AddHook(infoAndError);
  logger->SetLevel(Level::Debug);
  logger->Info("i");
  logger->Error("e");
  logger->Debug("d");
  logger->Info("i2");
  EXPECT_EQ(errorsOnly->lines, std::vector<std::string>{"error: e"});
  EXPECT_EQ(infoAndError->lines, (std::vector<std::string>{"info: i", "error: e", "info: i2"}));
  // Levels() is asked once per hook, when it is added, and the hook is filed under each level it
  // returned then.
  EXPECT_EQ(errorsOnly->levelCalls, 1);
  EXPECT_EQ(infoAndError->levelCalls, 1);
  // The Debug record passes the threshold but has no hooks filed, so it still reaches the output.
  EXPECT_EQ(out.writes.size(), 4u);
}

TEST_F(LoggerTest, FailingHookStopsLaterHooksForThatRecordOnly) {
  auto first = std::make_shared<RecordingHook>(std::vector<Level>{Level::Info});
  auto second = std::make_shared<RecordingHook>(std::vector<Level>{Level::Info});
  logger->AddHook(first);
  logger->AddHook(second);
  first->failWith = "write /dev/stdout: bad file descriptor";
  // The first hook's failure skips the second hook for "one" only; the next record runs both hooks
  // again.
  logger->Info("one");
  first->failWith.reset();
  logger->Info("two");
  EXPECT_EQ(first->lines, (std::vector<std::string>{"info: one", "info: two"}));
  EXPECT_EQ(second->lines, std::vector<std::string>{"info: two"});
  EXPECT_EQ(err.writes, std::vector<std::string>{"Failed to fire hook: write /dev/stdout: bad file descriptor\n"});
  EXPECT_EQ(out.writes.size(), 2u);  // the logger's own output still gets both
}

TEST_F(LoggerTest, FormatterAndOutputFailuresGoToErrorOutput) {
  formatter->failWith = "no form";
  logger->Info("a");
  formatter->failWith.reset();
  out.failWith = "disk full";
  logger->Info("b");
  out.failWith.reset();
  logger->Info("c");
  EXPECT_EQ(err.writes, (std::vector<std::string>{"Failed to obtain reader, no form\n",
                                                  "Failed to write to log, disk full\n"}));
  // "a" never reaches the writer because formatting failed, and "b" was refused by it, so only the
  // error output mentions them.
  EXPECT_EQ(out.writes, (std::vector<std::string>{"info|b|", "info|c|"}));  // "b" was refused
}

// A hook runs without the logger's lock, so it may log through the same logger.
TEST_F(LoggerTest, HookMayLogThroughItsLogger) {
  struct Relog : Hook {
    Logger* logger;
    explicit Relog(Logger* l) : logger(l) {}
    strfmt::MaybeError Fire(const Entry& e) override {
      logger->Info("seen ", e.Message);
      return std::nullopt;
    }
    std::vector<Level> Levels() override { return {Level::Warn}; }
  };
  logger->AddHook(std::make_shared<Relog>(logger.get()));
  logger->Warn("w");
  // Hooks fire before the output, so the record logged inside the hook is written ahead of the
  // warning that triggered it.
  EXPECT_EQ(out.writes, (std::vector<std::string>{"info|seen w|", "warning|w|"}));
}

}  // namespace
}  // namespace skelvane::logcore
