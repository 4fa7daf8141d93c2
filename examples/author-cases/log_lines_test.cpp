// An author's test that reads what the work function logs. The test double
// logs through the framework's default logger, not through its test logger,
// so the test points the default logger at the test logger first: Init
// gives the default logger a hook that hands each record on.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "job.h"
#include "skelvane/log/exported.h"
#include "skelvane/log/logger.h"
#include "skelvane/log/mock_logger.h"
#include "skelvane/logcore/hook.h"
#include "skelvane/logcore/logger.h"
#include "skelvane/sdk/mocks.h"
#include "skelvane/sdk/sdk.h"

namespace author {

std::int64_t work(St* s) {
  skelvane::logutil::Infof("job %s", s->Job.Status);
  s->Job.Status = "done";
  return 0;
}

}  // namespace author

namespace {

// Hands every record of the default logger to a test logger, with its fields.
class ToTestLogger : public skelvane::logcore::Hook {
 public:
  explicit ToTestLogger(std::shared_ptr<skelvane::logutil::MockLogger> logger) : logger_(std::move(logger)) {}

  skelvane::strfmt::MaybeError Fire(const skelvane::logcore::Entry& entry) override {
    logger_->WithFields(entry.Data).Log(entry.Level, entry.Message);
    return std::nullopt;
  }
  std::vector<skelvane::logcore::Level> Levels() override {
    return {skelvane::logutil::AllLevels.begin(), skelvane::logutil::AllLevels.end()};
  }

 private:
  std::shared_ptr<skelvane::logutil::MockLogger> logger_;
};

}  // namespace

// Prints the lines that the test logger holds.
int main() {
  author::St prepared;
  prepared.Job.Status = "queued";
  auto mock = std::make_shared<skelvane::sdk::MockAdapterSDK>(skelvane::meta::Any::of(prepared),
                                                              skelvane::logutil::NewMockLogger());
  skelvane::logutil::Init("test", {std::make_shared<ToTestLogger>(mock->GetLogger())});
  skelvane::sdk::installMockAdapter(mock);
  author::St state;
  auto adapter = skelvane::sdk::New("Log Lines", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  adapter->Run(skelvane::meta::Any::of(&author::work));
  skelvane::sdk::removeMockAdapter();
  for (const std::string& line : mock->GetLogger()->GetLogs()) std::fputs(line.c_str(), stdout);
  return static_cast<int>(mock->GetExitCode());
}
