// The library's default formatter: time="..." level=... msg="..." key=value ...
#pragma once

#include "skelvane/logcore/formatter.h"

namespace skelvane::logcore {

class TextFormatter : public Formatter {
 public:
  strfmt::MaybeError Format(const Entry& entry, std::string& out) const override;
};

}  // namespace skelvane::logcore
