/*
 * Tests the test logger's store (copies on write, independent reads, clearing), that its Fatal and
 * Fatalf log and return whether called directly or through the Logger interface, and, in death
 * tests, that entries derived from it are the library's and still end the process. The helper
 * messages cuts each stored record after its level word so expectations compare only message text.
 */
#include "skelvane/log/mock_logger.h"

#include <gtest/gtest.h>

#include "skelvane/log/logger.h"

namespace skelvane::logutil {
namespace {

TEST(MockBuffered, KeepsOneCopiedTextPerWrite) {
  mockBuffered store;
  EXPECT_TRUE(store.GetLogs().empty());
  std::string chunk = "abc";
  EXPECT_EQ(store.Write(chunk), std::nullopt);
  // Changing the caller's buffer after the write shows the store kept its own copy.
  chunk[0] = 'X';  // the writer reusing its buffer
  store.Write("");
  store.Write("one\ntwo\n");
  std::vector<std::string> taken = store.GetLogs();
  EXPECT_EQ(taken, (std::vector<std::string>{"abc", "", "one\ntwo\n"}));

  taken[0] = "changed";
  store.Clear();
  EXPECT_TRUE(store.GetLogs().empty());
  store.Write("next");
  EXPECT_EQ(store.GetLogs(), std::vector<std::string>{"next"});
  // The vector taken before Clear keeps its own edit and contents, so GetLogs returned a copy.
  EXPECT_EQ(taken, (std::vector<std::string>{"changed", "", "one\ntwo\n"}));
}

// Each stored text is one record; the message is after the level word.
std::vector<std::string> messages(const MockLogger& logger, std::string_view word) {
  std::vector<std::string> out;
  for (const std::string& line : logger.GetLogs()) {
    auto at = line.find(word);
    // A record without the level word shows up as "?" plus the whole line, so the comparison fails
    // visibly.
    out.push_back(at == std::string::npos ? "?" + line : line.substr(at + word.size()));
  }
  return out;
}

TEST(MockLogger, FatalLogsAndReturns) {
  auto logger = NewMockLogger();
  logger->Fatal("a", "b");
  logger->Fatal(1, 2);
  logger->Fatal("a", 1);
  logger->Fatalf("%s=%d", "k", 4);
  // Four calls give four records, so none of them ended the process; "a1" and "1 2" show spaces
  // only between two non-text operands.
  EXPECT_EQ(messages(*logger, "FATAL: "), (std::vector<std::string>{"ab\n", "1 2\n", "a1\n", "k=4\n"}));

  logger->Reset();
  // Panic (0) is below fatal (1), so the fatal record is dropped, and Fatal still returns instead
  // of exiting.
  logger->SetLevel(PanicLevel);
  logger->Fatal("quiet");
  EXPECT_TRUE(logger->GetLogs().empty());
}

// Code written against the logging interface, which knows nothing of test loggers.
void fatalTwice(const Logger& l) {
  l.Fatal("a", 1);
  l.Fatalf("%s!", "b");
}

TEST(MockLogger, FatalThroughTheInterfaceIsItsOwn) {
  auto logger = NewMockLogger();
  fatalTwice(*logger);
  EXPECT_EQ(messages(*logger, "FATAL: "), (std::vector<std::string>{"a1\n", "b!\n"}));
}

// Its entries are the library's: Fatal writes the record, then ends the process with 1.
TEST(MockLoggerDeathTest, EntriesDerivedFromItEndTheProcessOnFatal) {
  auto logger = NewMockLogger();
  // The output goes to standard error because EXPECT_EXIT matches its pattern against the child's
  // standard error.
  logger->SetOutput(iox::standardError());
  EXPECT_EXIT(logger->WithField("logger", "t").Fatal("gone"), ::testing::ExitedWithCode(1), " \\[t\\] FATAL: gone\n");
  // The pattern ends after "a1": the first Fatal exits with 1, so the Fatalf in fatalTwice never
  // runs.
  EXPECT_EXIT(fatalTwice(logger->WithFields({{"logger", "u"}})), ::testing::ExitedWithCode(1), " \\[u\\] FATAL: a1\n$");
}

TEST(MockLogger, KeepsEveryRecordOfItsLoggerOperations) {
  auto logger = NewMockLogger();
  logger->Debugf("d%d", 1);
  logger->WithField("logger", "t").Warn("w");
  // Trace exceeds the debug threshold, leaving two records; the second is the entry's warning with
  // its "logger" name.
  logger->Log(logcore::Level::Trace, "never");
  EXPECT_EQ(logger->GetLogs().size(), 2u);
  EXPECT_NE(logger->GetLogs()[1].find(" [t] WARNING: w\n"), std::string::npos);
}

}  // namespace
}  // namespace skelvane::logutil
