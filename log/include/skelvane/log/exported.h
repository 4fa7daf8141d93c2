// The package-level logging calls: each hands its arguments to the same
// operation of the default logger current at the moment of the call.
#pragma once

#include <string_view>

#include "skelvane/log/logger.h"

namespace skelvane::logutil {

template <class... A>
void Debugf(std::string_view format, const A&... a) { defaultLogger().Debugf(format, a...); }
template <class... A>
void Infof(std::string_view format, const A&... a) { defaultLogger().Infof(format, a...); }
template <class... A>
void Warnf(std::string_view format, const A&... a) { defaultLogger().Warnf(format, a...); }
template <class... A>
void Errorf(std::string_view format, const A&... a) { defaultLogger().Errorf(format, a...); }
template <class... A>
void Info(const A&... a) { defaultLogger().Info(a...); }
template <class... A>
void Warn(const A&... a) { defaultLogger().Warn(a...); }
template <class... A>
void Error(const A&... a) { defaultLogger().Error(a...); }

}  // namespace skelvane::logutil
