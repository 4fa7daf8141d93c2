#include "skelvane/log/logger.h"

#include "skelvane/iox/iox.h"
#include "skelvane/log/formatter.h"

namespace skelvane::logutil {
namespace {

// Init's logger writes only to a discarding output; skip the formatting too.
class silentFormatter : public logcore::Formatter {
 public:
  strfmt::MaybeError Format(const logcore::Entry&, std::string&) const override { return std::nullopt; }
};

// Never destroyed, so logging stays possible while the process winds down.
logcore::Entry& slot() {
  static logcore::Entry* entry = [] {
    auto logger = logcore::New();
    logger->SetOutput(iox::standardOutput());
    logger->SetFormatter(std::make_shared<ConsoleFormatter>(stdoutIsTerminal()));
    return new logcore::Entry(logger->WithField("logger", "default"));
  }();
  return *entry;
}

}  // namespace

const Logger& defaultLogger() { return slot(); }

void Init(std::string name, std::vector<std::shared_ptr<logcore::Hook>> hooks) {
  auto logger = logcore::New();
  logger->SetOutput(iox::discard());
  logger->SetFormatter(std::make_shared<silentFormatter>());
  logger->SetLevel(DebugLevel);
  for (auto& hook : hooks) logger->AddHook(std::move(hook));
  slot() = logger->WithField("logger", std::move(name));
}

}  // namespace skelvane::logutil
