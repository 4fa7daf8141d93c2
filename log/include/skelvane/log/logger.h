// The process-wide default logger, its replacement by Init, and the levels.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "skelvane/logcore/field_logger.h"
#include "skelvane/logcore/hook.h"
#include "skelvane/logcore/level.h"
#include "skelvane/logcore/logger.h"

namespace skelvane::logutil {

using Level = logcore::Level;

// The logging interface: the fourteen operations of a logger and of its
// entries, Debug to WithFields. The test logger implements it too.
using Logger = logcore::FieldLogger;

inline constexpr Level PanicLevel = Level::Panic;
inline constexpr Level FatalLevel = Level::Fatal;
inline constexpr Level ErrorLevel = Level::Error;
inline constexpr Level WarnLevel = Level::Warn;
inline constexpr Level InfoLevel = Level::Info;
inline constexpr Level DebugLevel = Level::Debug;

// All seven levels, panic to trace.
inline constexpr std::array<Level, 7> AllLevels = logcore::AllLevels;

// The current default logger, always an entry carrying the field "logger". Made
// on first use: console lines on standard output, threshold info, "logger" = "default".
const Logger& defaultLogger();

// Replaces the default logger with a fresh one whose output is discarded, with
// threshold debug and the given hooks added in order, carrying "logger" = name:
// from then on every visible line comes from a hook. Not guarded: call it
// before anything could log from another thread.
void Init(std::string name, std::vector<std::shared_ptr<logcore::Hook>> hooks);

}  // namespace skelvane::logutil
