// The framework's test double: with a double installed, New hands back the
// double instead of starting up, and Run keeps the exit code and the state
// instead of saving the state file and ending the process. Built into the
// skelvane::sdk_testing library, which tests link (an adapter's own too),
// never the program.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "skelvane/log/mock_logger.h"
#include "skelvane/meta/meta.h"
#include "skelvane/sdk/model.h"
#include "skelvane/sdk/sdk.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::sdk {

class MockAdapterSDK : public AdapterSDK, public std::enable_shared_from_this<MockAdapterSDK> {
 public:
  // `loadData` is the prepared state record held by value (not a reference
  // to it); `mockLogger` is only handed out, never logged through.
  MockAdapterSDK(meta::Any loadData, std::shared_ptr<logutil::MockLogger> mockLogger);

  // Tests the work function's shape and calls it as the framework does;
  // records the state reference and the exit code. Writes no file, never exits.
  void Run(meta::Any fn) override;

  // The exit code of the last Run; 0 before any.
  std::int64_t GetExitCode() const { return exitCode; }
  // The state reference as the last Run left it; empty before any.
  meta::Any GetSavedData() const { return savedData; }
  // A new model derived from `loadData`, with name and type empty; on failure
  // the model as far as it was filled, together with the error.
  std::pair<std::shared_ptr<AdapterModel>, strfmt::MaybeError> GetModel() const;
  std::shared_ptr<logutil::MockLogger> GetLogger() const { return mockLogger; }

 private:
  friend void installMockAdapter(std::shared_ptr<MockAdapterSDK> mock);

  // What New does while a double is installed: the installed double's load.
  static std::shared_ptr<AdapterSDK> startInstalled(const meta::Any& schema);
  // Fills the record that `val` refers to with a copy of `loadData` and
  // becomes the handle; nullptr after an error line when it cannot.
  std::shared_ptr<AdapterSDK> load(const meta::Any& val);

  meta::Any loadData;
  meta::Any savedData;
  meta::Any userData;
  std::shared_ptr<logutil::MockLogger> mockLogger;
  std::int64_t exitCode = 0;
};

// The process-wide slot of the installed double, which New hands the state
// to while it is filled. Installing replaces any double already there
// (nullptr empties the slot); nothing is synchronised, so install and remove
// while no other thread can be inside New.
void installMockAdapter(std::shared_ptr<MockAdapterSDK> mock);
void removeMockAdapter();
// The installed double, or nullptr.
std::shared_ptr<MockAdapterSDK> defaultMockAdapter();

}  // namespace skelvane::sdk
