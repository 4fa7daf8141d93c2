// Log levels: a level passes a threshold when its number is at most the threshold's.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace skelvane::logcore {

enum class Level : std::uint32_t {
  Panic = 0,
  Fatal = 1,
  Error = 2,
  Warn = 3,
  Info = 4,
  Debug = 5,
  Trace = 6,
};

// All seven levels, panic first.
inline constexpr std::array<Level, 7> AllLevels = {Level::Panic, Level::Fatal, Level::Error, Level::Warn,
                                                   Level::Info,  Level::Debug, Level::Trace};

constexpr std::uint32_t levelNumber(Level l) { return static_cast<std::uint32_t>(l); }

// The lower-case word of a level: "panic" ... "trace", "unknown" for any other number.
constexpr std::string_view levelText(Level l) {
  switch (l) {
    case Level::Panic: return "panic";
    case Level::Fatal: return "fatal";
    case Level::Error: return "error";
    case Level::Warn: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "unknown";
}

}  // namespace skelvane::logcore
