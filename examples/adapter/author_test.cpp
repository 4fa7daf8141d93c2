// The example adapter's author tests it with the framework's test double,
// from a project of their own that links skelvane::sdk_testing and no test
// framework: New hands the prepared state to the entry's record instead of
// starting up, and Run keeps the exit code instead of saving and ending.
#include <cstdio>
#include <memory>
#include <string>

#include "example.h"
#include "skelvane/log/mock_logger.h"
#include "skelvane/sdk/mocks.h"
#include "skelvane/sdk/model.h"
#include "skelvane/sdk/sdk.h"

namespace {

int failed = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failed;
}

// The entry's steps under a double that holds `prepared`; the double is
// removed again before the outcome is read.
std::shared_ptr<skelvane::sdk::MockAdapterSDK> runEntry(const example::State& prepared, example::State& state) {
  auto mock = std::make_shared<skelvane::sdk::MockAdapterSDK>(skelvane::meta::Any::of(prepared),
                                                              skelvane::logutil::NewMockLogger());
  skelvane::sdk::installMockAdapter(mock);
  auto adapter = skelvane::sdk::New("Example Adapter", "ConfigureExecutable", skelvane::meta::Any::of(&state));
  check(adapter == mock, "New hands back the installed double");
  if (adapter) adapter->Run(example::work(state.Conf.Work));
  skelvane::sdk::removeMockAdapter();
  return mock;
}

}  // namespace

int main() {
  example::State prepared;
  prepared.Conf.Work = "capturing";
  prepared.Conf.Code = 7;
  example::State state;
  auto mock = runEntry(prepared, state);
  check(mock->GetExitCode() == 7, "the exit code is the work function's");
  check(state.Conf.Work == "capturing" && state.Conf.Note == "capturing lambda",
        "the entry's record holds the prepared state as the work function left it");
  check(mock->GetLogger() != nullptr && mock->GetLogger()->GetLogs().empty(), "the double hands out its test logger");

  auto [model, err] = mock->GetModel();
  check(!err && model != nullptr, "the model is derived");
  if (model) {
    check(model->Model.count("conf.work") == 1 &&
              model->Model["conf.work"].Description == "Name of the work function to run",
          "the model describes conf.work");
    check(model->Name.empty(), "the model has no display name");
  }

  // A work function of a shape that the framework refuses is not called.
  example::State refused;
  prepared.Conf.Work = "unlisted";
  auto second = runEntry(prepared, refused);
  check(second->GetExitCode() == 1, "a refused work function gives exit code 1");
  check(refused.Conf.Note.empty(), "a refused work function leaves the record as prepared");

  std::printf("%s\n", failed == 0 ? "all passed" : "some failed");
  return failed == 0 ? 0 : 1;
}
