// The adapter model: what the model option prints, derived from the state
// record's field tables.
#pragma once

#include <map>
#include <string>

#include "skelvane/meta/meta.h"

namespace skelvane {

namespace sdk {

// Command starts as the program's base name alone (NewAdapterModel); the other lists receive
// resource namespaces, each filed under the list its state tag's state type selects.
struct AdapterConfig {
  meta::List<std::string> Command;
  meta::List<std::string> Require;
  meta::List<std::string> Optional;
  meta::List<std::string> Produce;
};

struct CustomField {
  std::string Description;
  std::string Type;
  // Set from the sensitive flag of the field's state tag.
  bool IsSensitive = false;
};

struct AdapterModel {
  std::string Name;
  std::string Type;
  std::string Stage;
  AdapterConfig Config;
  // Described fields of records reached by the walk, outer key the record, inner key the field.
  std::map<std::string, std::map<std::string, CustomField>> Types;
  // Each resource's entry, keyed by its namespace with any trailing ".*" removed.
  std::map<std::string, CustomField> Model;
};

}  // namespace sdk

SKELVANE_RECORD(sdk::AdapterConfig, "sdk", "AdapterConfig",
                SKELVANE_FIELD(Command, "command"),
                SKELVANE_FIELD(Require, "require"),
                SKELVANE_FIELD(Optional, "optional"),
                SKELVANE_FIELD(Produce, "produce"));

SKELVANE_RECORD(sdk::CustomField, "sdk", "CustomField",
                SKELVANE_FIELD(Description, "description"),
                SKELVANE_FIELD(Type, "type"),
                SKELVANE_FIELD(IsSensitive, "isSensitive,omitempty"));

// Name comes first, so the model option's output opens with the adapter's name.
SKELVANE_RECORD(sdk::AdapterModel, "sdk", "AdapterModel",
                SKELVANE_FIELD(Name, "name"),
                SKELVANE_FIELD(Type, "type"),
                SKELVANE_FIELD(Stage, "stage"),
                SKELVANE_FIELD(Config, "config"),
                SKELVANE_FIELD(Types, "types"),
                SKELVANE_FIELD(Model, "model"));

}  // namespace skelvane
