/*
 * Checks ConsoleFormatter's line shape case by case: each case fills an entry with one fixed time
 * and its own fields, level and message, then formats it with or without colour. The whole line is
 * compared against the UTC time text followed by the case's expected rest. Cases cover line
 * endings, a missing, empty or non-text logger, the splitting of extras, and which levels are
 * coloured.
 */
#include "skelvane/log/formatter.h"

#include <gtest/gtest.h>

#include "skelvane/log/logger.h"
#include "skelvane/logcore/logger.h"
#include "testutil/testutil.h"

namespace skelvane::logutil {
namespace {

using namespace std::chrono;

struct Case {
  const char* name;
  logcore::Fields data;
  logcore::Level level;
  std::string message;
  bool color;
  std::string want;  // the line after the time text and its blank
};

TEST(ConsoleFormatter, Lines) {
  const std::string esc = "\x1b";
  // Format adds '\n' only when the last byte is not one, so a lone CR gains a line feed while CR
  // LF stays as it is; extras end in "] " and Format adds its own blank, hence two blanks before
  // the level word.
  const Case cases[] = {
      {"plain", {{"logger", "default"}}, InfoLevel, "hello", false, "[default] INFO: hello\n"},
      {"ends with line feed", {{"logger", "a"}}, InfoLevel, "hi\n", false, "[a] INFO: hi\n"},
      {"ends with CR LF", {{"logger", "a"}}, InfoLevel, "hi\r\n", false, "[a] INFO: hi\r\n"},
      {"ends with CR", {{"logger", "a"}}, InfoLevel, "hi\r", false, "[a] INFO: hi\r\n"},
      {"inner line feeds", {{"logger", "a"}}, InfoLevel, "a\nb", false, "[a] INFO: a\nb\n"},
      {"empty message", {{"logger", "a"}}, InfoLevel, "", false, "[a] INFO: \n"},
      {"no logger", {}, InfoLevel, "m", false, "[unknown] INFO: m\n"},
      {"empty logger", {{"logger", ""}}, InfoLevel, "m", false, "[] INFO: m\n"},
      {"logger not a text", {{"logger", 12}}, InfoLevel, "m", false, "[12] INFO: m\n"},
      {"extras", {{"logger", "l"}, {"extras", "a,b"}}, InfoLevel, "m", false, "[l] [a] [b]  INFO: m\n"},
      {"empty extras", {{"logger", "l"}, {"extras", ""}}, InfoLevel, "m", false, "[l] []  INFO: m\n"},
      {"empty extra piece", {{"logger", "l"}, {"extras", "a,,b"}}, InfoLevel, "m", false,
       "[l] [a] [] [b]  INFO: m\n"},
      {"extras untrimmed", {{"logger", "l"}, {"extras", "a, b"}}, InfoLevel, "m", false, "[l] [a] [ b]  INFO: m\n"},
      {"panic red", {}, PanicLevel, "m", true, "[unknown] " + esc + "[31mPANIC" + esc + "[0m: m\n"},
      {"fatal red", {}, FatalLevel, "m", true, "[unknown] " + esc + "[31mFATAL" + esc + "[0m: m\n"},
      {"error red", {}, ErrorLevel, "m", true, "[unknown] " + esc + "[31mERROR" + esc + "[0m: m\n"},
      {"warning yellow", {}, WarnLevel, "m", true, "[unknown] " + esc + "[33mWARNING" + esc + "[0m: m\n"},
      {"info never coloured", {}, InfoLevel, "m", true, "[unknown] INFO: m\n"},
      {"debug never coloured", {}, DebugLevel, "m", true, "[unknown] DEBUG: m\n"},
      {"trace never coloured", {}, logcore::Level::Trace, "m", true, "[unknown] TRACE: m\n"},
      {"unknown never coloured", {}, static_cast<logcore::Level>(7), "m", true, "[unknown] UNKNOWN: m\n"},
      {"no colour", {}, ErrorLevel, "m", false, "[unknown] ERROR: m\n"},
  };
  // The zone is fixed for the whole loop so the expected time text does not depend on the host's
  // zone.
  testutil::ScopedTimeZone tz("UTC0");
  for (const Case& c : cases) {
    logcore::Entry e(nullptr);
    // 999960us shows as .9999: four fraction digits, cut rather than rounded up into the next
    // second.
    e.Time = sys_days{2024y / March / 5} + 13h + 4min + 5s + 999960us;
    e.Data = c.data;
    e.Level = c.level;
    e.Message = c.message;
    std::string out;
    EXPECT_EQ(ConsoleFormatter(c.color).Format(e, out), std::nullopt);
    EXPECT_EQ(out, "2024-03-05 13:04:05.9999 UTC " + c.want) << c.name;
  }
}

}  // namespace
}  // namespace skelvane::logutil
