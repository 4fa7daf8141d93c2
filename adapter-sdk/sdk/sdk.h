// The adapter framework: the life cycle of one run of an adapter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "flag/flag.h"
#include "iox/iox.h"
#include "meta/meta.h"
#include "strfmt/strfmt.h"

namespace sdk {

using AdapterType = std::string;

// ---- the adapter model ---------------------------------------------------------

struct AdapterConfig {
  meta::List<std::string> Command;
  meta::List<std::string> Require;
  meta::List<std::string> Optional;
  meta::List<std::string> Produce;
};

struct CustomField {
  std::string Description;
  std::string Type;
  bool IsSensitive = false;
};

struct AdapterModel {
  std::string Name;
  std::string Type;
  std::string Stage;
  AdapterConfig Config;
  std::map<std::string, std::map<std::string, CustomField>> Types;
  std::map<std::string, CustomField> Model;
};

// A new model skeleton: stage "STAGE_PLACE_HOLDER", the command name as the
// only command, no resources, empty type and model maps.
std::shared_ptr<AdapterModel> NewAdapterModel();

// The base name of the program path ("/" the only separator).
std::string GetCommandName();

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

// ---- the state file --------------------------------------------------------------

// Fills the record that `data` refers to from the state file (the last
// element of the argument vector).
strfmt::MaybeError Load(const meta::Any& data);

// Rewrites the state file from the record (or a reference to it). The text is
// built whole in memory before the file is touched.
strfmt::MaybeError Save(const meta::Any& data);

// The state file's path: the last element of the argument vector.
std::string StatePath();

// ---- the life cycle ----------------------------------------------------------------

class AdapterSDK {
 public:
  virtual ~AdapterSDK() = default;
  virtual void Run(meta::Any fn) = 0;
};

class Adapter : public AdapterSDK {
 public:
  void Run(meta::Any fn) override;

 private:
  friend std::shared_ptr<AdapterSDK> New(std::string, AdapterType, meta::Any);
  friend struct AdapterAccess;  // tests: adapter_test_support.h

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

// Builds the adapter for one run and carries out the whole start-up. Returns
// only when the start-up succeeded and no model output was asked for.
std::shared_ptr<AdapterSDK> New(std::string adapterName, AdapterType adapterType, meta::Any schema);

// Tests the work function's shape against the state and calls it.
std::pair<std::int64_t, strfmt::MaybeError> runAdapterFunc(const meta::Any& fn, const meta::Any& arg);

// Derives the model from the state record's field tables.
strfmt::MaybeError parseStructTagsFromState(AdapterModel* model, const meta::Any& state);

// The model type name of a type at a namespace.
std::string ostrelTypeName(std::string_view ns, const meta::Type* type);

// First thing in main: keeps the argument vector for the whole process,
// refuses a start without one, and prepares standard output and error.
void StartProcess(int argc, char** argv);

}  // namespace sdk

META_RECORD(sdk::AdapterConfig, "sdk", "AdapterConfig",
            META_FIELD(Command, "command"),
            META_FIELD(Require, "require"),
            META_FIELD(Optional, "optional"),
            META_FIELD(Produce, "produce"));

META_RECORD(sdk::CustomField, "sdk", "CustomField",
            META_FIELD(Description, "description"),
            META_FIELD(Type, "type"),
            META_FIELD(IsSensitive, "isSensitive,omitempty"));

META_RECORD(sdk::AdapterModel, "sdk", "AdapterModel",
            META_FIELD(Name, "name"),
            META_FIELD(Type, "type"),
            META_FIELD(Stage, "stage"),
            META_FIELD(Config, "config"),
            META_FIELD(Types, "types"),
            META_FIELD(Model, "model"));

META_RECORD(sdk::logOption, "sdk", "logOption",
            META_FIELD(Debug, "debug"),
            META_FIELD(JSONLog, "jsonlog"),
            META_FIELD(NewLog, "newlog"));

META_RECORD(sdk::ostrel, "sdk", "ostrel",
            META_FIELD(Log, "log"));

META_RECORD(sdk::OstrelOption, "sdk", "OstrelOption",
            META_FIELD(Ostrel, "ostrel"));
