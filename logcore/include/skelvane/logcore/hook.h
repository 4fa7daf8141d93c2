// Hooks receive every record at the levels they list, before the logger's own output.
#pragma once

#include <vector>

#include "skelvane/logcore/level.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::logcore {

class Entry;

class Hook {
 public:
  virtual ~Hook() = default;
  // Takes one record; an error stops the later hooks for this record.
  virtual strfmt::MaybeError Fire(const Entry& entry) = 0;
  // The levels the hook is filed under; asked once, when the hook is added.
  virtual std::vector<Level> Levels() = 0;
};

}  // namespace skelvane::logcore
