// The console line: "<time> [<logger>]<extras> <LEVEL>: <message>".
#pragma once

#include "skelvane/logcore/formatter.h"

namespace skelvane::logutil {

// Formats records as console lines; with Color the level word of panic, fatal
// and error lines is red and that of warning lines yellow. Never fails.
class ConsoleFormatter : public logcore::Formatter {
 public:
  explicit ConsoleFormatter(bool color = false) : Color(color) {}
  strfmt::MaybeError Format(const logcore::Entry& entry, std::string& out) const override;

  bool Color;
};

// Whether standard output is a terminal now; console colour is decided by it.
bool stdoutIsTerminal();

}  // namespace skelvane::logutil
