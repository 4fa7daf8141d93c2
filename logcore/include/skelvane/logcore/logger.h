// The logger and its entries: records built from an entry's fields go to the
// hooks filed under their level, then through the formatter to the output.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "skelvane/iox/iox.h"
#include "skelvane/logcore/field_logger.h"
#include "skelvane/logcore/fields.h"
#include "skelvane/logcore/formatter.h"
#include "skelvane/logcore/hook.h"
#include "skelvane/logcore/level.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::logcore {

class Logger;

// The level operations shared by a logger and its entries. A message is built
// only when its level passes the logger's threshold.
template <class Self>
class LogCalls : public FieldLogger {
 public:
  using FieldLogger::Debug;
  using FieldLogger::Debugf;
  using FieldLogger::Error;
  using FieldLogger::Errorf;
  using FieldLogger::Fatal;
  using FieldLogger::Fatalf;
  using FieldLogger::Info;
  using FieldLogger::Infof;
  using FieldLogger::Log;
  using FieldLogger::Logf;
  using FieldLogger::Warn;
  using FieldLogger::Warnf;

  void Debug(Args a) const override { logAt(Level::Debug, a); }
  void Debugf(std::string_view format, Args a) const override { logfAt(Level::Debug, format, a); }
  void Error(Args a) const override { logAt(Level::Error, a); }
  void Errorf(std::string_view format, Args a) const override { logfAt(Level::Error, format, a); }
  // Ends the process whatever the threshold.
  void Fatal(Args a) const override {
    logAt(Level::Fatal, a);
    self().logger().Exit(1);
  }
  void Fatalf(std::string_view format, Args a) const override {
    logfAt(Level::Fatal, format, a);
    self().logger().Exit(1);
  }
  void Info(Args a) const override { logAt(Level::Info, a); }
  void Infof(std::string_view format, Args a) const override { logfAt(Level::Info, format, a); }
  void Log(Level level, Args a) const override { logAt(level, a); }
  void Logf(Level level, std::string_view format, Args a) const override { logfAt(level, format, a); }
  void Warn(Args a) const override { logAt(Level::Warn, a); }
  void Warnf(std::string_view format, Args a) const override { logfAt(Level::Warn, format, a); }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
  void logAt(Level level, Args a) const {
    if (self().logger().isLevelEnabled(level)) self().write(level, strfmt::sprint(a));
  }
  void logfAt(Level level, std::string_view format, Args a) const {
    if (self().logger().isLevelEnabled(level)) self().write(level, strfmt::sprintf(format, a));
  }
};

// A logger with fields. Copies share the logger; WithField and WithFields
// leave the entry they are called on unchanged.
class Entry : public LogCalls<Entry> {
 public:
  explicit Entry(std::shared_ptr<Logger> logger) : logger_(std::move(logger)) {}

  Fields Data;
  std::chrono::system_clock::time_point Time{};
  logcore::Level Level = logcore::Level::Panic;
  std::string Message;

  Entry WithField(std::string key, Value value) const override;
  Entry WithFields(const Fields& fields) const override;

  Logger& logger() const { return *logger_; }

 private:
  friend class LogCalls<Entry>;
  friend class Logger;
  // Makes the record (fields copied, time now), fires the hooks and writes it.
  void write(logcore::Level level, std::string message) const;

  std::shared_ptr<Logger> logger_;
};

// Output, formatter, hooks by level, threshold and exit operation, guarded by
// one mutex (the threshold is atomic). Own loggers through std::shared_ptr
// (New or std::make_shared) so that the entries made from them keep them alive.
class Logger : public LogCalls<Logger>, public std::enable_shared_from_this<Logger> {
 public:
  // The library defaults: output standard error, the text formatter, threshold
  // info, no hooks, exit ends the process.
  Logger();
  virtual ~Logger() = default;
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The writer must outlive the logger.
  void SetOutput(iox::Writer& w);
  void SetOutput(std::shared_ptr<iox::Writer> w);
  void SetFormatter(std::shared_ptr<const Formatter> f);
  void SetLevel(logcore::Level level) { level_.store(level, std::memory_order_relaxed); }
  logcore::Level getLevel() const { return level_.load(std::memory_order_relaxed); }
  bool isLevelEnabled(logcore::Level level) const { return levelNumber(level) <= levelNumber(getLevel()); }
  // Asks the hook's Levels once and files it behind the hooks already filed there.
  void AddHook(std::shared_ptr<Hook> hook);
  void setExitFunc(std::function<void(int)> exit);
  // Where failures of hooks, the formatter and the output are reported
  // (standard error unless replaced); the writer must outlive the logger.
  void setErrorOutput(iox::Writer& w);
  // Ends the process through the exit operation.
  void Exit(int code) const;

  Entry WithField(std::string key, Value value) const override;
  Entry WithFields(const Fields& fields) const override;

  Logger& logger() const { return const_cast<Logger&>(*this); }

 private:
  friend class LogCalls<Logger>;
  friend class Entry;
  using HookList = std::vector<std::shared_ptr<Hook>>;

  void write(logcore::Level level, std::string message) const;
  std::shared_ptr<Logger> shared() const;
  void fireHooks(const Entry& record);
  void output(const Entry& record);

  mutable std::mutex mu_;
  std::shared_ptr<iox::Writer> out_;
  iox::Writer* errOut_;
  std::shared_ptr<const Formatter> formatter_;
  // Each list is replaced, never changed, so a record's hooks are taken by one copy.
  std::map<std::uint32_t, std::shared_ptr<const HookList>> hooks_;
  std::atomic<logcore::Level> level_{logcore::Level::Info};
  std::function<void(int)> exit_;
  std::string buf_;  // reused for the formatted record
};

// A new logger with the library defaults.
std::shared_ptr<Logger> New();

}  // namespace skelvane::logcore
