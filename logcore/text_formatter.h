// The library's default formatter: time="..." level=... msg="..." key=value ...
#pragma once

#include "logcore/formatter.h"

namespace logcore {

class TextFormatter : public Formatter {
 public:
  strfmt::MaybeError Format(const Entry& entry, std::string& out) const override;
};

}  // namespace logcore
