// The console hook: records up to a level, as console or JSON lines, on standard output.
#pragma once

#include <memory>
#include <vector>

#include "skelvane/iox/iox.h"
#include "skelvane/log/logger.h"
#include "skelvane/logcore/formatter.h"
#include "skelvane/logcore/hook.h"

namespace skelvane::logutil {

// Takes every record whose level number is at most `level`, formats it and
// writes it in one write. Keeps no state between records.
class commonWriter : public logcore::Hook {
 public:
  commonWriter(Level level, std::shared_ptr<const logcore::Formatter> formatter, iox::Writer& w)
      : level_(level), formatter_(std::move(formatter)), w_(w) {}

  strfmt::MaybeError Fire(const logcore::Entry& entry) override;
  std::vector<Level> Levels() override;

 private:
  Level level_;
  std::shared_ptr<const logcore::Formatter> formatter_;
  iox::Writer& w_;
};

// A console hook on standard output up to `level`: JSON lines when jsonLog is
// set, else console lines coloured when standard output is a terminal now.
std::shared_ptr<logcore::Hook> NewConsoleWriter(Level level, bool jsonLog);

}  // namespace skelvane::logutil
