// Formatters turn one record into the bytes of its log line.
#pragma once

#include <string>

#include "skelvane/strfmt/strfmt.h"

namespace skelvane::logcore {

class Entry;

class Formatter {
 public:
  virtual ~Formatter() = default;
  // Appends the record's bytes to `out`, so callers can reuse one buffer.
  // On an error what was appended must not be written.
  virtual strfmt::MaybeError Format(const Entry& entry, std::string& out) const = 0;
};

}  // namespace skelvane::logcore
