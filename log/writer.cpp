/*
 * Implements the console hook: each record is formatted into a fresh buffer and passed to the
 * writer in a single Write, and the factory chooses the formatter and binds the hook to standard
 * output.
 */
#include "skelvane/log/writer.h"

#include "skelvane/log/formatter.h"
#include "skelvane/logcore/json_formatter.h"

namespace skelvane::logutil {

strfmt::MaybeError commonWriter::Fire(const logcore::Entry& entry) {
  std::string buf;
  // A formatting error returns before writing, so a partly formatted record never reaches the
  // output.
  if (strfmt::MaybeError err = formatter_->Format(entry, buf)) return err;
  return w_.Write(buf);
}

std::vector<Level> commonWriter::Levels() {
  std::vector<Level> levels;
  for (Level l : AllLevels) {
    // Example: level info (4) keeps panic through info, five levels; trace is included only when
    // the threshold is trace.
    if (logcore::levelNumber(l) <= logcore::levelNumber(level_)) levels.push_back(l);
  }
  return levels;
}

std::shared_ptr<logcore::Hook> NewConsoleWriter(Level level, bool jsonLog) {
  // Whether standard output is a terminal is checked once, when the hook is made.
  std::shared_ptr<const logcore::Formatter> formatter = std::make_shared<ConsoleFormatter>(stdoutIsTerminal());
  if (jsonLog) formatter = std::make_shared<logcore::JSONFormatter>();
  return std::make_shared<commonWriter>(level, std::move(formatter), iox::standardOutput());
}

}  // namespace skelvane::logutil
