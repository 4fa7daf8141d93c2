// The framework's life cycle from inside: the adapter record, its options,
// the host's option block and the work function's call. For the framework's
// own sources and tests; an adapter includes sdk.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "skelvane/flag/flag.h"
#include "skelvane/iox/iox.h"
#include "skelvane/meta/meta.h"
#include "skelvane/sdk/model.h"
#include "skelvane/sdk/sdk.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane {

namespace sdk {

// ---- the host's option block in the state file --------------------------------

struct logOption {
  bool Debug = false;
  bool JSONLog = false;
  bool NewLog = false;
};
struct ostrel {
  logOption Log;
};
struct OstrelOption {
  ostrel Ostrel;
};

// ---- the adapter of one run ------------------------------------------------------

class Adapter : public AdapterSDK {
 public:
  void Run(meta::Any fn) override;

 private:
  friend std::shared_ptr<AdapterSDK> New(std::string, AdapterType, meta::Any);
  friend struct AdapterAccess;  // tests: testing/adapter_test_support.h

  using Step = void (Adapter::*)();
  // The start-up steps, in the order New calls them.
  static const std::array<Step, 6> startUpSteps;

  void initOptions();
  void loadOstrelOptions();
  void initLogger();
  void parse();
  void handleModel();
  void load();

  meta::Any originSchema;
  std::shared_ptr<AdapterModel> parsedModel;
  std::string defaultName;
  std::function<strfmt::MaybeError(const meta::Any&)> saveFn;
  std::function<void(std::int64_t)> quitFn;
  std::function<strfmt::MaybeError(const meta::Any&)> loadFn;
  std::function<strfmt::MaybeError(AdapterModel*, const meta::Any&)> parseFn;
  iox::Writer* out = nullptr;
  bool model = false;
  bool debug = false;
  bool newLog = false;
  bool jsonLog = false;
  std::string stage;
  std::string name;
  OstrelOption ostrel_;
};

// Where the framework's options store their values.
struct OptionFields {
  bool* model;
  bool* debug;
  bool* newLog;
  bool* jsonLog;
  std::string* stage;
  std::string* name;
};

// Defines the framework's six options on `set`, in their order, "name"
// defaulting to the display name.
void defineOptions(flag::FlagSet& set, const OptionFields& fields, const std::string& defaultName);

// The one seam for tests: while one is set, New hands it the state and gives
// back what it gives, with none of the start-up. Only the testing library
// sets it (installMockAdapter, mocks.h); nothing in the program does.
using StartOverride = std::shared_ptr<AdapterSDK> (*)(const meta::Any& schema);
void setStartOverride(StartOverride start);

// Tests the work function's shape against the state and calls it.
std::pair<std::int64_t, strfmt::MaybeError> runAdapterFunc(const meta::Any& fn, const meta::Any& arg);

// The state file's path: the last element of the argument vector.
std::string statePath();

// Save, which also tells in `unlocked`, when given, why the state file was
// saved without a lock (a file system that has none).
strfmt::MaybeError saveState(const meta::Any& data, std::string* unlocked);

// The base name of the program path ("/" the only separator).
std::string GetCommandName();

}  // namespace sdk

SKELVANE_RECORD(sdk::logOption, "sdk", "logOption",
                SKELVANE_FIELD(Debug, "debug"),
                SKELVANE_FIELD(JSONLog, "jsonlog"),
                SKELVANE_FIELD(NewLog, "newlog"));

SKELVANE_RECORD(sdk::ostrel, "sdk", "ostrel",
                SKELVANE_FIELD(Log, "log"));

SKELVANE_RECORD(sdk::OstrelOption, "sdk", "OstrelOption",
                SKELVANE_FIELD(Ostrel, "ostrel"));

}  // namespace skelvane
