// The tests' one recording writer and one recording hook.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skelvane/iox/iox.h"
#include "skelvane/logcore/fields.h"
#include "skelvane/logcore/hook.h"
#include "skelvane/logcore/level.h"
#include "skelvane/logcore/logger.h"

namespace testutil {

// Records every write as one text, in order, a refused one too: while
// `failWith` is set, each write is recorded and then fails with it.
class RecordingWriter : public skelvane::iox::Writer {
 public:
  RecordingWriter() : into_(&writes) {}
  // Records into `events` instead, so that the writes keep their place among
  // whatever else the test records there.
  explicit RecordingWriter(std::vector<std::string>& events) : into_(&events) {}
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  skelvane::strfmt::MaybeError Write(std::string_view data) override {
    std::lock_guard lock(mu_);
    into_->emplace_back(data);
    if (failWith) return skelvane::strfmt::Error{*failWith};
    return std::nullopt;
  }

  // Every write, joined.
  std::string joined() const {
    std::lock_guard lock(mu_);
    std::string all;
    for (const auto& w : *into_) all += w;
    return all;
  }

  std::vector<std::string> writes;
  std::optional<std::string> failWith;

 private:
  mutable std::mutex mu_;
  std::vector<std::string>* into_;
};

// Records "<level>: <message>" and the fields of every record at the levels
// it is filed under (all seven unless told), a refused one too: while
// `failWith` is set, each record is recorded and then refused with it.
class RecordingHook : public skelvane::logcore::Hook {
 public:
  RecordingHook() : levels_(skelvane::logcore::AllLevels.begin(), skelvane::logcore::AllLevels.end()) {}
  explicit RecordingHook(std::vector<skelvane::logcore::Level> levels) : levels_(std::move(levels)) {}

  skelvane::strfmt::MaybeError Fire(const skelvane::logcore::Entry& e) override {
    lines.push_back(std::string(skelvane::logcore::levelText(e.Level)) + ": " + e.Message);
    fields.push_back(e.Data);
    if (failWith) return skelvane::strfmt::Error{*failWith};
    return std::nullopt;
  }
  std::vector<skelvane::logcore::Level> Levels() override {
    ++levelCalls;
    return levels_;
  }

  std::vector<std::string> lines;
  std::vector<skelvane::logcore::Fields> fields;  // one entry per line
  std::optional<std::string> failWith;
  int levelCalls = 0;  // how often the logger asked for the levels

 private:
  std::vector<skelvane::logcore::Level> levels_;
};

}  // namespace testutil
