/*
 * Implements the test logger's in-memory store, each write, read and clear taken under one mutex,
 * and builds the logger around it: the store as output, colourless console lines and threshold
 * debug.
 */
#include "skelvane/log/mock_logger.h"

#include "skelvane/log/formatter.h"

namespace skelvane::logutil {

strfmt::MaybeError mockBuffered::Write(std::string_view data) {
  std::lock_guard lock(mu_);
  lines_.emplace_back(data);
  return std::nullopt;
}

std::vector<std::string> mockBuffered::GetLogs() const {
  std::lock_guard lock(mu_);
  return lines_;
}

void mockBuffered::Clear() {
  std::lock_guard lock(mu_);
  // Swapping with an empty vector frees the capacity too, which clear() would keep.
  std::vector<std::string>().swap(lines_);
}

MockLogger::MockLogger() : buffer_(std::make_shared<mockBuffered>()) {
  SetOutput(buffer_);
  SetFormatter(std::make_shared<ConsoleFormatter>(false));
  SetLevel(logcore::Level::Debug);
}

std::shared_ptr<MockLogger> NewMockLogger() { return std::make_shared<MockLogger>(); }

}  // namespace skelvane::logutil
