// The time text of log lines, shared by the console and JSON formats.
#pragma once

#include <chrono>
#include <string>

namespace skelvane::logcore {

// The layout every log time is written in, in Go's reference-time notation.
inline constexpr const char* kLogTimeLayout = "2006-01-02 15:04:05.0000 MST";

// Appends `t` as local time in kLogTimeLayout: the fraction of the second is
// cut to four digits (never rounded into the seconds). The zone is its
// abbreviation as the time zone database gives it ("CET", "+04"); only a zone
// without any shows its UTC offset as a sign and four digits.
void appendLogTime(std::string& out, std::chrono::system_clock::time_point t);

}  // namespace skelvane::logcore
