#include "skelvane/log/formatter.h"

#include <unistd.h>

#include "skelvane/logcore/logger.h"
#include "skelvane/logcore/timefmt.h"

namespace skelvane::logutil {
namespace {

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kReset = "\x1b[0m";

// The level word in upper case, coloured for panic, fatal, error and warning.
void colorfulLevel(std::string& out, bool color, logcore::Level level) {
  std::string_view colour;
  if (color) {
    if (logcore::levelNumber(level) <= logcore::levelNumber(logcore::Level::Error)) colour = kRed;
    if (level == logcore::Level::Warn) colour = kYellow;
  }
  out.append(colour);
  for (char c : logcore::levelText(level)) out.push_back(static_cast<char>(c - 'a' + 'A'));
  if (!colour.empty()) out.append(kReset);
}

// " [a] [b] " for "extras" = "a,b"; pieces are kept as they are, empty ones too.
void getExtraLoggerNameInfo(std::string& out, const logcore::Fields& fields) {
  auto it = fields.find("extras");
  if (it == fields.end()) return;
  std::string text;
  const std::string* extras = it->second.text();
  if (extras == nullptr) {
    it->second.appendText(text);
    extras = &text;
  }
  out.append(" [");
  for (char c : *extras) {
    if (c == ',') {
      out.append("] [");
    } else {
      out.push_back(c);
    }
  }
  out.append("] ");
}

// The field's text form, or `def` when the entry lacks the field.
void getFieldWithDefault(std::string& out, const logcore::Fields& fields, std::string_view key,
                         std::string_view def) {
  auto it = fields.find(key);
  if (it == fields.end()) {
    out.append(def);
  } else {
    it->second.appendText(out);
  }
}

}  // namespace

strfmt::MaybeError ConsoleFormatter::Format(const logcore::Entry& entry, std::string& out) const {
  out.reserve(out.size() + 48 + entry.Message.size());
  logcore::appendLogTime(out, entry.Time);
  out.append(" [");
  getFieldWithDefault(out, entry.Data, "logger", "unknown");
  out.push_back(']');
  getExtraLoggerNameInfo(out, entry.Data);
  out.push_back(' ');
  colorfulLevel(out, Color, entry.Level);
  out.append(": ").append(entry.Message);
  if (out.back() != '\n') out.push_back('\n');
  return std::nullopt;
}

bool stdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace skelvane::logutil
