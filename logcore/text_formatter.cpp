/*
 * Renders an entry as one line: the quoted time from appendLogTime, the level text, the quoted
 * message, then each field as key=value. Text values are quoted, other values use their own text
 * form, and a newline ends the line; it never fails.
 */
#include "skelvane/logcore/text_formatter.h"

#include "skelvane/logcore/logger.h"
#include "skelvane/logcore/timefmt.h"

namespace skelvane::logcore {

strfmt::MaybeError TextFormatter::Format(const Entry& entry, std::string& out) const {
  out.append("time=\"");
  appendLogTime(out, entry.Time);
  out.append("\" level=").append(levelText(entry.Level)).append(" msg=");
  strfmt::appendQuoted(out, entry.Message);
  for (const auto& [key, value] : entry.Data) {
    out.push_back(' ');
    out.append(key).push_back('=');
    if (const std::string* text = value.text()) {
      strfmt::appendQuoted(out, *text);
    } else {
      value.appendText(out);
    }
  }
  out.push_back('\n');
  return std::nullopt;
}

}  // namespace skelvane::logcore
