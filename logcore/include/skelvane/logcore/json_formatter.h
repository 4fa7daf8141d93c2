// One JSON object per record: the fields plus "level", "msg" and "time",
// keys in byte order, compact, followed by one line feed.
#pragma once

#include "skelvane/logcore/formatter.h"

namespace skelvane::logcore {

// Fields named "time", "msg", "level" or "logrus_error" move to "fields." + name.
// The time is written in kLogTimeLayout. Texts are escaped by the shared JSON
// writer (HTML-safe); an error is written as its message text. Fails only for
// a number that JSON cannot hold (NaN, infinities), and then appends nothing.
class JSONFormatter : public Formatter {
 public:
  strfmt::MaybeError Format(const Entry& entry, std::string& out) const override;
};

}  // namespace skelvane::logcore
