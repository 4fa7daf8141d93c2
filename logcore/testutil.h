// Test helpers for code that logs: a recording writer and a fixed time zone.
#pragma once

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "iox/iox.h"

namespace logcore::testutil {

// Records every write as one text; fails every write while `failWith` is set.
class RecordingWriter : public iox::Writer {
 public:
  strfmt::MaybeError Write(std::string_view data) override {
    std::lock_guard lock(mu);
    if (failWith) return strfmt::Error{*failWith};
    writes.emplace_back(data);
    return std::nullopt;
  }
  std::string joined() const {
    std::lock_guard lock(mu);
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }

  mutable std::mutex mu;
  std::vector<std::string> writes;
  std::optional<std::string> failWith;
};

// Sets TZ for the scope and restores it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace logcore::testutil
