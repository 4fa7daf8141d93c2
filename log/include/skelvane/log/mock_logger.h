// The test logger: a logger whose output is an in-memory store of every write,
// and whose Fatal and Fatalf log at fatal without ending the process.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "skelvane/iox/iox.h"
#include "skelvane/logcore/logger.h"

namespace skelvane::logutil {

// Keeps one copied text per write, in order; safe from any thread.
class mockBuffered : public iox::Writer {
 public:
  strfmt::MaybeError Write(std::string_view data) override;
  // A copy, independent of the store.
  std::vector<std::string> GetLogs() const;
  // Empties the store and releases its storage.
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

// Threshold debug, console lines without colour, output its own store, so
// GetLogs holds one text per record. Make it with NewMockLogger. Only Fatal and
// Fatalf differ from the library's logger, also when called through a Logger;
// the entries made from it by WithField and WithFields are the library's own
// and still end the process on Fatal.
class MockLogger : public logcore::Logger {
 public:
  MockLogger();

  std::vector<std::string> GetLogs() const { return buffer_->GetLogs(); }
  void Reset() { buffer_->Clear(); }

  using logcore::Logger::Fatal;
  using logcore::Logger::Fatalf;
  // Log at fatal through Log and Logf, and return: the process goes on.
  void Fatal(Args a) const override { Log(logcore::Level::Fatal, a); }
  void Fatalf(std::string_view format, Args a) const override { Logf(logcore::Level::Fatal, format, a); }

 private:
  std::shared_ptr<mockBuffered> buffer_;
};

std::shared_ptr<MockLogger> NewMockLogger();

}  // namespace skelvane::logutil
