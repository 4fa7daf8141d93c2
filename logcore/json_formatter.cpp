/*
 * Turns one record into one compact JSON object. Fields and record keys are gathered as items that
 * only point into the entry or local buffers; reserved field names are renamed with the "fields."
 * prefix, and the items are sorted by key. Then each is written in turn. A value JSON cannot hold
 * ends the call with an error after the text appended so far is removed.
 */
#include "skelvane/logcore/json_formatter.h"

#include <algorithm>
#include <array>
#include <vector>

#include "skelvane/jsontext/jsontext.h"
#include "skelvane/logcore/logger.h"
#include "skelvane/logcore/timefmt.h"

namespace skelvane::logcore {
namespace {

// Keys of the record itself; fields of the same name give way to "fields." + name.
constexpr std::array<std::string_view, 4> kReserved = {"time", "msg", "level", "logrus_error"};
constexpr std::string_view kFieldsPrefix = "fields.";

// An Item owns nothing; its views stay valid only while the entry, the renamed keys and the time
// text live, all of which outlive the writing loop.
struct Item {
  std::string_view key;
  const Value* value;     // a field's value, or
  std::string_view text;  // a text of the record when value is null
};

bool isReserved(std::string_view key) {
  return std::find(kReserved.begin(), kReserved.end(), key) != kReserved.end();
}

strfmt::MaybeError appendValue(std::string& out, const Value& v) {
  struct Visitor {
    std::string& out;
    strfmt::MaybeError operator()(const std::string& s) const {
      jsontext::appendString(out, s);
      return std::nullopt;
    }
    strfmt::MaybeError operator()(std::int64_t i) const {
      jsontext::appendInteger(out, i);
      return std::nullopt;
    }
    strfmt::MaybeError operator()(bool b) const {
      out += b ? "true" : "false";
      return std::nullopt;
    }
    strfmt::MaybeError operator()(double d) const {
      if (jsontext::appendFloat(out, d)) return std::nullopt;
      // NaN or an infinity fails, and the error names the value through nonFiniteText.
      return strfmt::Error{"json: unsupported value: " + std::string(jsontext::nonFiniteText(d))};
    }
    strfmt::MaybeError operator()(const strfmt::Error& e) const {
      jsontext::appendString(out, e.message);
      return std::nullopt;
    }
  };
  return std::visit(Visitor{out}, v.storage());
}

}  // namespace

strfmt::MaybeError JSONFormatter::Format(const Entry& entry, std::string& out) const {
  const Fields& data = entry.Data;
  // Renamed keys live in a fixed array that items view, so they must not move until writing ends.
  // Each field yields at most one item, so reserving data.size() plus the three record keys avoids
  // reallocation.
  std::array<std::string, kReserved.size()> moved;
  std::vector<Item> items;
  items.reserve(data.size() + 3);

  for (std::size_t i = 0; i < kReserved.size(); ++i) {
    auto it = data.find(kReserved[i]);
    if (it == data.end()) continue;
    moved[i].append(kFieldsPrefix).append(kReserved[i]);
    items.push_back({moved[i], &it->second, {}});
  }
  for (const auto& [key, value] : data) {
    if (isReserved(key)) continue;
    // A moved field replaces a field that already had the longer name.
    if (key.starts_with(kFieldsPrefix)) {
      std::string_view base = std::string_view(key).substr(kFieldsPrefix.size());
      // Example: with "msg" and "fields.msg" both present, "msg" is written as "fields.msg" and
      // the original "fields.msg" is dropped; a lone "fields.msg" is kept.
      if (isReserved(base) && data.find(base) != data.end()) continue;
    }
    items.push_back({key, &value, {}});
  }
  std::string time;
  appendLogTime(time, entry.Time);
  items.push_back({"time", nullptr, time});
  items.push_back({"msg", nullptr, entry.Message});
  items.push_back({"level", nullptr, levelText(entry.Level)});
  // After the skip above every key is unique, so the byte-order sort fixes one order.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

  const std::size_t start = out.size();
  out.push_back('{');
  for (const Item& item : items) {
    // A comma goes before every item except the first, the one written right after '{'.
    if (out.size() > start + 1) out.push_back(',');
    jsontext::appendString(out, item.key);
    out.push_back(':');
    if (item.value == nullptr) {
      jsontext::appendString(out, item.text);
    } else if (strfmt::MaybeError err = appendValue(out, *item.value)) {
      // Cutting back to start removes the partial object but keeps whatever the caller had already
      // put in out.
      out.resize(start);
      return strfmt::Error{"failed to marshal fields to JSON, " + err->message};
    }
  }
  out.append("}\n");
  return std::nullopt;
}

}  // namespace skelvane::logcore
