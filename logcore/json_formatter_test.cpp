/*
 * Checks the JSON formatter on fixed entries. Each record becomes one object with sorted keys,
 * followed by a newline. Texts escape angle brackets and ampersands, and field names that clash
 * with the entry's own keys gain a "fields." prefix. A value that JSON cannot hold fails the whole
 * record.
 */
#include "skelvane/logcore/json_formatter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "skelvane/logcore/logger.h"
#include "testutil/testutil.h"

namespace skelvane::logcore {
namespace {

using namespace std::chrono;

class JSONFormatterTest : public ::testing::Test {
 protected:
  // Builds an entry with no logger at a fixed moment; its 999960 microseconds show as .9999
  // because the time text cuts rather than rounds to four digits.
  Entry entry(Level level, std::string message, Fields data) {
    Entry e(nullptr);
    e.Time = sys_days{2024y / March / 5} + 13h + 4min + 5s + 999960us;
    e.Level = level;
    e.Message = std::move(message);
    e.Data = std::move(data);
    return e;
  }
  std::string format(const Entry& e) {
    std::string out;
    EXPECT_EQ(JSONFormatter().Format(e, out), std::nullopt);
    return out;
  }
  // Keeps the process zone at UTC for each test, so every time text ends in "UTC".
  testutil::ScopedTimeZone tz{"UTC0"};
};

TEST_F(JSONFormatterTest, KeysSortedAndTextsEscaped) {
  EXPECT_EQ(format(entry(Level::Warn, "a<b>&c\nd\te\"/", {{"logger", "x & y"}})),
            "{\"level\":\"warning\",\"logger\":\"x \\u0026 y\","
            "\"msg\":\"a\\u003cb\\u003e\\u0026c\\nd\\te\\\"/\","
            "\"time\":\"2024-03-05 13:04:05.9999 UTC\"}\n");
  // A level outside the enumeration is written as "unknown", and an empty message still yields a
  // "msg" key.
  EXPECT_EQ(format(entry(static_cast<Level>(9), "", {})),
            "{\"level\":\"unknown\",\"msg\":\"\",\"time\":\"2024-03-05 13:04:05.9999 UTC\"}\n");
}

TEST_F(JSONFormatterTest, ReservedFieldNamesMoveUnderFields) {
  // "msg", "time" and "logrus_error" move under "fields."; the moved "msg" overwrites the existing
  // "fields.msg", while "fields.level" stays since no "level" field displaces it.
  EXPECT_EQ(format(entry(Level::Info, "m",
                         {{"msg", "field msg"},
                          {"fields.msg", "replaced"},
                          {"fields.level", "kept"},
                          {"time", 1},
                          {"logrus_error", "le"},
                          {"a", "first"}})),
            "{\"a\":\"first\",\"fields.level\":\"kept\",\"fields.logrus_error\":\"le\","
            "\"fields.msg\":\"field msg\",\"fields.time\":1,\"level\":\"info\",\"msg\":\"m\","
            "\"time\":\"2024-03-05 13:04:05.9999 UTC\"}\n");
}

TEST_F(JSONFormatterTest, OtherValueKinds) {
  std::string line = format(entry(Level::Debug, "m",
                                  {{"b", false},
                                   {"d", 1.5},
                                   {"e", strfmt::Error{"open x: <no>"}},
                                   {"i", std::int64_t{-42}},
                                   {"small", 1e-7},
                                   {"big", 1e21},
                                   {"whole", 3.0}}));
  // Doubles take their shortest form: 1e21 gives 1e+21, 1e-7 stays 1e-7 and 3.0 gives 3; an error
  // value is written as its escaped message.
  EXPECT_EQ(line.substr(0, line.find("\"level\"")),
            "{\"b\":false,\"big\":1e+21,\"d\":1.5,\"e\":\"open x: \\u003cno\\u003e\",\"i\":-42,");
  EXPECT_NE(line.find("\"small\":1e-7,\"time\""), std::string::npos);
  EXPECT_NE(line.find("\"whole\":3}"), std::string::npos);
}

TEST_F(JSONFormatterTest, NumberJSONCannotHoldFailsAndAppendsNothing) {
  std::string out = "kept";
  strfmt::MaybeError err = JSONFormatter().Format(entry(Level::Info, "m", {{"x", std::nan("")}}), out);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message, "failed to marshal fields to JSON, json: unsupported value: NaN");
  // On failure the output keeps its earlier content, so a failed record leaves no partial line.
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace skelvane::logcore
