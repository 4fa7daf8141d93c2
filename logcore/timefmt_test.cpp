#include "logcore/timefmt.h"

#include <gtest/gtest.h>

#include "testutil/testutil.h"

namespace logcore {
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
      // Zones without an abbreviation show their offset with four digits.
      {"<+03>-3", day, "2024-03-05 03:00:00.0000 +0300"},
      {"<-0530>5:30", day, "2024-03-04 18:30:00.0000 -0530"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone tz(c.tz);
    EXPECT_EQ(format(c.t), c.want) << c.tz;
  }
}

}  // namespace
}  // namespace logcore
