#include "skelvane/logcore/timefmt.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "testutil/testutil.h"

namespace skelvane::logcore {
namespace {

using namespace std::chrono;
using testutil::ScopedTimeZone;

std::string format(system_clock::time_point t) {
  std::string out;
  appendLogTime(out, t);
  return out;
}

TEST(LogTime, FractionIsCutToFourDigitsAndZoneNamed) {
  struct Case {
    const char* tz;
    system_clock::time_point t;
    const char* want;
  };
  const sys_days day = 2024y / March / 5;
  const Case cases[] = {
      {"UTC0", day + 13h + 4min + 5s + 999960us, "2024-03-05 13:04:05.9999 UTC"},
      {"UTC0", day + 13h + 4min + 5s + 99us, "2024-03-05 13:04:05.0000 UTC"},
      {"UTC0", day + 23h + 59min + 59s + 999999999ns, "2024-03-05 23:59:59.9999 UTC"},
      {"UTC0", sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms, "1969-12-31 23:59:59.5000 UTC"},
      // A daylight-saving zone shows the abbreviation in force at that moment.
      {"EST5EDT,M3.2.0,M11.1.0", sys_days{2024y / July / 1} + 12h, "2024-07-01 08:00:00.0000 EDT"},
      {"EST5EDT,M3.2.0,M11.1.0", sys_days{2024y / January / 1} + 12h, "2024-01-01 07:00:00.0000 EST"},
      // Numeric abbreviations are shown as the zone gives them.
      {"<+03>-3", day, "2024-03-05 03:00:00.0000 +03"},
      {"<-0530>5:30", day, "2024-03-04 18:30:00.0000 -0530"},
      // Zones of the time zone database, whose abbreviations are numeric.
      {"Asia/Dubai", day, "2024-03-05 04:00:00.0000 +04"},
      {"America/Sao_Paulo", day, "2024-03-04 21:00:00.0000 -03"},
      {"America/Sao_Paulo", sys_days{2018y / January / 15}, "2018-01-14 22:00:00.0000 -02"},  // summer time then
      {"UTC", day, "2024-03-05 00:00:00.0000 UTC"},
  };
  ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/Asia/Dubai")) << "the tzdata package is missing";
  for (const Case& c : cases) {
    ScopedTimeZone tz(c.tz);
    EXPECT_EQ(format(c.t), c.want) << c.tz;
  }
}

// A zone file may give a zone no abbreviation at all: then, and only then,
// the offset stands in its place.
TEST(LogTime, ZoneWithoutAbbreviationShowsItsOffset) {
  testutil::TempDir dir;
  // A TZif file of version 1: no transitions, one local time type of
  // UTC+4:30 whose abbreviation is the empty text.
  std::string zone = "TZif";
  zone.append(16, '\0');
  const unsigned char counts[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
  zone.append(reinterpret_cast<const char*>(counts), sizeof counts);
  const unsigned char type[6] = {0, 0, 0x3f, 0x48, 0, 0};  // 16200 seconds, not summer time, name at 0
  zone.append(reinterpret_cast<const char*>(type), sizeof type);
  zone.push_back('\0');
  testutil::writeText(dir / "nameless", zone);

  ScopedTimeZone tz((dir / "nameless").c_str());
  EXPECT_EQ(format(sys_days{2024y / March / 5}), "2024-03-05 04:30:00.0000 +0430");
}

}  // namespace
}  // namespace skelvane::logcore
