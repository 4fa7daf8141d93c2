// The tests' one recording writer and one recording hook.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "iox/iox.h"
#include "logcore/fields.h"
#include "logcore/hook.h"
#include "logcore/level.h"
#include "logcore/logger.h"

namespace testutil {

// Records every write as one text, in order, a refused one too: while
// `failWith` is set, each write is recorded and then fails with it.
class RecordingWriter : public iox::Writer {
 public:
  RecordingWriter() : into_(&writes) {}
  // Records into `events` instead, so that the writes keep their place among
  // whatever else the test records there.
  explicit RecordingWriter(std::vector<std::string>& events) : into_(&events) {}
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  strfmt::MaybeError Write(std::string_view data) override {
    std::lock_guard lock(mu_);
    into_->emplace_back(data);
    if (failWith) return strfmt::Error{*failWith};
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
class RecordingHook : public logcore::Hook {
 public:
  RecordingHook() : levels_(logcore::AllLevels.begin(), logcore::AllLevels.end()) {}
  explicit RecordingHook(std::vector<logcore::Level> levels) : levels_(std::move(levels)) {}

  strfmt::MaybeError Fire(const logcore::Entry& e) override {
    lines.push_back(std::string(logcore::levelText(e.Level)) + ": " + e.Message);
    fields.push_back(e.Data);
    if (failWith) return strfmt::Error{*failWith};
    return std::nullopt;
  }
  std::vector<logcore::Level> Levels() override {
    ++levelCalls;
    return levels_;
  }

  std::vector<std::string> lines;
  std::vector<logcore::Fields> fields;  // one entry per line
  std::optional<std::string> failWith;
  int levelCalls = 0;  // how often the logger asked for the levels

 private:
  std::vector<logcore::Level> levels_;
};

}  // namespace testutil
