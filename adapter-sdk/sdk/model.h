// The adapter model: what the model option prints, derived from the state
// record's field tables.
#pragma once

#include <map>
#include <string>

#include "meta/meta.h"

namespace sdk {

// Holds the adapter model in three records: AdapterConfig with four lists of commands and of
// required, optional and produced entries; CustomField describing one field by description, type
// and sensitivity; and AdapterModel gathering name, type, stage, config, tables of named types and
// a model map keyed by field path. The META_RECORD tables below give every member its JSON key,
// with isSensitive tagged omitempty.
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
