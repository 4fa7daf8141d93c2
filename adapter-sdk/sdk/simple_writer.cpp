#include "skelvane/sdk/internal/simple_writer.h"

#include "skelvane/log/logger.h"

namespace skelvane::sdk {

strfmt::MaybeError simpleWriter::Fire(const logcore::Entry& entry) {
  const std::string& msg = entry.Message;
  strfmt::MaybeError err = w_.Write(msg);
  // The line feed goes in a write of its own, whatever became of the message.
  if (msg.empty() || msg.back() != '\n') (void)w_.Write("\n");
  return err;
}

std::vector<logcore::Level> simpleWriter::Levels() { return {logutil::AllLevels.begin(), logutil::AllLevels.end()}; }

std::shared_ptr<logcore::Hook> newSimpleWriter(iox::Writer& w) { return std::make_shared<simpleWriter>(w); }

}  // namespace skelvane::sdk
