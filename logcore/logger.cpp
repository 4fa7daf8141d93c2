#include "skelvane/logcore/logger.h"

#include <unistd.h>

#include <cstdio>

#include "skelvane/logcore/text_formatter.h"

namespace skelvane::logcore {
namespace {

// A shared_ptr that refers to `w` without owning it.
template <class T>
std::shared_ptr<T> unowned(T& w) {
  return std::shared_ptr<T>(std::shared_ptr<T>(), &w);
}

void report(iox::Writer& w, std::string_view format, const strfmt::Error& err) {
  (void)w.Write(strfmt::sprintf(format, {err}));
}

// Writes go straight to their descriptors, so only C stdio may hold bytes back.
void exitProcess(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace

Entry Entry::WithField(std::string key, Value value) const {
  Entry e = *this;
  e.Data.insert_or_assign(std::move(key), std::move(value));
  return e;
}

Entry Entry::WithFields(const Fields& fields) const {
  Entry e = *this;
  for (const auto& [key, value] : fields) e.Data.insert_or_assign(key, value);
  return e;
}

void Entry::write(logcore::Level level, std::string message) const {
  Entry record(logger_);
  record.Data = Data;
  record.Time = std::chrono::system_clock::now();
  record.Level = level;
  record.Message = std::move(message);
  // The record holds its own reference: a hook may replace the entry this was called on.
  Logger& l = *record.logger_;
  l.fireHooks(record);
  l.output(record);
}

Logger::Logger()
    : out_(unowned(iox::standardError())),
      errOut_(&iox::standardError()),
      formatter_(std::make_shared<TextFormatter>()),
      exit_(exitProcess) {}

void Logger::SetOutput(iox::Writer& w) { SetOutput(unowned(w)); }

void Logger::SetOutput(std::shared_ptr<iox::Writer> w) {
  std::lock_guard lock(mu_);
  out_ = std::move(w);
}

void Logger::SetFormatter(std::shared_ptr<const Formatter> f) {
  std::lock_guard lock(mu_);
  formatter_ = std::move(f);
}

void Logger::setErrorOutput(iox::Writer& w) {
  std::lock_guard lock(mu_);
  errOut_ = &w;
}

void Logger::AddHook(std::shared_ptr<Hook> hook) {
  const std::vector<logcore::Level> levels = hook->Levels();
  std::lock_guard lock(mu_);
  for (logcore::Level level : levels) {
    auto& slot = hooks_[levelNumber(level)];
    auto next = slot ? std::make_shared<HookList>(*slot) : std::make_shared<HookList>();
    next->push_back(hook);
    slot = std::move(next);
  }
}

void Logger::setExitFunc(std::function<void(int)> exit) {
  std::lock_guard lock(mu_);
  exit_ = std::move(exit);
}

void Logger::Exit(int code) const {
  std::function<void(int)> exit;
  {
    std::lock_guard lock(mu_);
    exit = exit_;
  }
  if (exit) {
    exit(code);
  } else {
    exitProcess(code);
  }
}

std::shared_ptr<Logger> Logger::shared() const {
  if (auto owner = std::const_pointer_cast<Logger>(weak_from_this().lock())) return owner;
  return unowned(const_cast<Logger&>(*this));
}

Entry Logger::WithField(std::string key, Value value) const {
  return Entry(shared()).WithField(std::move(key), std::move(value));
}

Entry Logger::WithFields(const Fields& fields) const { return Entry(shared()).WithFields(fields); }

void Logger::write(logcore::Level level, std::string message) const {
  // The entry lives only for this call, so it need not own the logger.
  Entry(unowned(const_cast<Logger&>(*this))).write(level, std::move(message));
}

void Logger::fireHooks(const Entry& record) {
  std::shared_ptr<const HookList> hooks;
  iox::Writer* errOut;
  {
    std::lock_guard lock(mu_);
    auto it = hooks_.find(levelNumber(record.Level));
    if (it == hooks_.end()) return;
    hooks = it->second;
    errOut = errOut_;
  }
  // Run without the lock, so a hook may log through this logger.
  for (const auto& hook : *hooks) {
    if (strfmt::MaybeError err = hook->Fire(record)) {
      report(*errOut, "Failed to fire hook: %v\n", *err);
      return;
    }
  }
}

void Logger::output(const Entry& record) {
  std::lock_guard lock(mu_);
  buf_.clear();
  if (strfmt::MaybeError err = formatter_->Format(record, buf_)) {
    report(*errOut_, "Failed to obtain reader, %v\n", *err);
  } else if (strfmt::MaybeError werr = out_->Write(buf_)) {
    report(*errOut_, "Failed to write to log, %v\n", *werr);
  }
  // Keep the buffer for the next record unless one huge message grew it.
  if (buf_.capacity() > (std::size_t{1} << 16)) std::string().swap(buf_);
}

std::shared_ptr<Logger> New() { return std::make_shared<Logger>(); }

}  // namespace skelvane::logcore
