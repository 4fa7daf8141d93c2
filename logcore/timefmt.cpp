/*
 * Writes a time point as local "YYYY-MM-DD hh:mm:ss.ffff" followed by the zone's abbreviation, or
 * a signed hhmm offset when the zone gives none; the zone comes from the process's TZ through
 * localtime_r.
 */
#include "skelvane/logcore/timefmt.h"

#include <ctime>

namespace skelvane::logcore {
namespace {

// Writes v in decimal, zero-padded on the left to width digits; longer values are kept whole, so a
// year of 12345 prints all five digits.
void appendDigits(std::string& out, long v, int width) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 || n < width);
  while (n > 0) out.push_back(buf[--n]);
}

// The abbreviation is shown as the time zone database gives it, numeric
// ones such as "+04" included; only a zone that gives none shows its offset.
bool hasAbbreviation(const char* zone) { return zone != nullptr && zone[0] != '\0'; }

}  // namespace

void appendLogTime(std::string& out, std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(t);
  const long frac = static_cast<long>(duration_cast<nanoseconds>(t - secs).count());
  const std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
  std::tm tm{};
  ::localtime_r(&tt, &tm);

  long year = tm.tm_year + 1900L;
  if (year < 0) {
    out.push_back('-');
    year = -year;
  }
  appendDigits(out, year, 4);
  out.push_back('-');
  appendDigits(out, tm.tm_mon + 1, 2);
  out.push_back('-');
  appendDigits(out, tm.tm_mday, 2);
  out.push_back(' ');
  appendDigits(out, tm.tm_hour, 2);
  out.push_back(':');
  appendDigits(out, tm.tm_min, 2);
  out.push_back(':');
  appendDigits(out, tm.tm_sec, 2);
  out.push_back('.');
  // Nanoseconds are cut, not rounded, to four digits: 999960000 / 100000 gives 9999.
  appendDigits(out, frac / 100000, 4);
  out.push_back(' ');
  if (hasAbbreviation(tm.tm_zone)) {
    out.append(tm.tm_zone);
    return;
  }
  // An offset of 16200 seconds is 270 minutes, which is written as +0430.
  long minutes = tm.tm_gmtoff / 60;
  out.push_back(minutes < 0 ? '-' : '+');
  if (minutes < 0) minutes = -minutes;
  appendDigits(out, minutes / 60, 2);
  appendDigits(out, minutes % 60, 2);
}

}  // namespace skelvane::logcore
