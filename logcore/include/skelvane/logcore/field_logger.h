// The logging interface that loggers and their entries implement, so that code
// written against it takes any of them, a test logger included.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "skelvane/logcore/fields.h"
#include "skelvane/logcore/level.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::logcore {

class Entry;

// Virtual functions cannot be templates, so the fourteen operations take their
// values as one list of arguments; the variadic front-ends of the same names
// build that list on the stack, so callers write log.Infof("x %s", v) and
// nothing is allocated before an implementation has checked the threshold.
// A class that replaces an operation must bring the front-ends back into
// scope with `using Base::Name;`.
class FieldLogger {
 public:
  using Args = std::initializer_list<strfmt::Arg>;

  virtual ~FieldLogger() = default;

  virtual void Debug(Args a) const = 0;
  virtual void Debugf(std::string_view format, Args a) const = 0;
  virtual void Error(Args a) const = 0;
  virtual void Errorf(std::string_view format, Args a) const = 0;
  // Logs at fatal, then ends the process with exit code 1.
  virtual void Fatal(Args a) const = 0;
  virtual void Fatalf(std::string_view format, Args a) const = 0;
  virtual void Info(Args a) const = 0;
  virtual void Infof(std::string_view format, Args a) const = 0;
  virtual void Log(Level level, Args a) const = 0;
  virtual void Logf(Level level, std::string_view format, Args a) const = 0;
  virtual void Warn(Args a) const = 0;
  virtual void Warnf(std::string_view format, Args a) const = 0;
  // A new entry with these fields added; a field replaces one of the same name.
  virtual Entry WithField(std::string key, Value value) const = 0;
  virtual Entry WithFields(const Fields& fields) const = 0;

  template <class... A>
  void Debug(const A&... a) const { Debug({strfmt::Arg(a)...}); }
  template <class... A>
  void Debugf(std::string_view format, const A&... a) const { Debugf(format, {strfmt::Arg(a)...}); }
  template <class... A>
  void Error(const A&... a) const { Error({strfmt::Arg(a)...}); }
  template <class... A>
  void Errorf(std::string_view format, const A&... a) const { Errorf(format, {strfmt::Arg(a)...}); }
  template <class... A>
  void Fatal(const A&... a) const { Fatal({strfmt::Arg(a)...}); }
  template <class... A>
  void Fatalf(std::string_view format, const A&... a) const { Fatalf(format, {strfmt::Arg(a)...}); }
  template <class... A>
  void Info(const A&... a) const { Info({strfmt::Arg(a)...}); }
  template <class... A>
  void Infof(std::string_view format, const A&... a) const { Infof(format, {strfmt::Arg(a)...}); }
  template <class... A>
  void Log(Level level, const A&... a) const { Log(level, {strfmt::Arg(a)...}); }
  template <class... A>
  void Logf(Level level, std::string_view format, const A&... a) const { Logf(level, format, {strfmt::Arg(a)...}); }
  template <class... A>
  void Warn(const A&... a) const { Warn({strfmt::Arg(a)...}); }
  template <class... A>
  void Warnf(std::string_view format, const A&... a) const { Warnf(format, {strfmt::Arg(a)...}); }

 protected:
  // Copied only as part of an implementation, never sliced.
  FieldLogger() = default;
  FieldLogger(const FieldLogger&) = default;
  FieldLogger& operator=(const FieldLogger&) = default;
};

}  // namespace skelvane::logcore
