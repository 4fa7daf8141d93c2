// The derivation of the adapter model from the state record's field tables,
// and the pieces the walk is built from, kept apart so that each can be
// tested. For the framework's own sources and tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "skelvane/meta/meta.h"
#include "skelvane/sdk/model.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::sdk {

// A new model skeleton: stage "STAGE_PLACE_HOLDER", the command name as the
// only command, no resources, empty type and model maps.
std::shared_ptr<AdapterModel> NewAdapterModel();

// Derives the model from the state record's field tables.
strfmt::MaybeError parseStructTagsFromState(AdapterModel* model, const meta::Any& state);

// The model type name of a type at a namespace.
std::string ostrelTypeName(std::string_view ns, const meta::Type* type);

// ---- JSON names, description operations, type names -----------------------------

// The field's JSON name, or "" when the model leaves the field out: no name
// (after a warning) or "-" (silently).
std::string_view getValidJSONTag(const meta::Type* record, const meta::FieldEntry& field);

// Calls the field's description operation (`<Name>Desc() string`) on a fresh
// zero record of `record`.
std::pair<std::string, strfmt::MaybeError> parseDescription(const meta::Type* record, const meta::FieldEntry& field);

// A list or a fixed-length array (not a reference to one).
bool isArrayType(const meta::Type* type);

// ---- supported simple types -------------------------------------------------------

// The model type names of simple fields, filled once on first use.
const std::vector<std::string>& supportedTypes();
bool IsSupportedTypes(std::string_view typ);

// ---- resource entries and state tags ----------------------------------------------

// "parent.current", or `current` alone at the root.
std::string makeNamespace(std::string_view parent, std::string_view current);

// Splits the state tag into its state type (a view into the tag) and the
// sensitive flag; refuses a malformed tag.
std::tuple<std::string_view, bool, strfmt::MaybeError> getValidStateTag(std::string_view ns,
                                                                        const meta::FieldEntry& field);

// Files a resource: its namespace into the config list of its state type, its
// entry into "model" under the namespace without a trailing ".*".
strfmt::MaybeError addFieldToModel(std::string_view ns, AdapterModel* model, const meta::Type* typ,
                                   const meta::FieldEntry& field);

// The entry of a described field (a field of a record listed under "types").
std::pair<CustomField, strfmt::MaybeError> createCustomField(std::string_view ns, const meta::Type* typ,
                                                             const meta::FieldEntry& field);

// ---- the walk ----------------------------------------------------------------------

// One queued field of the breadth-first walk.
struct bfsTask {
  std::string Namespace;
  const meta::FieldEntry* Field = nullptr;
  const meta::Type* ParentType = nullptr;
  bool OnlyParseType = false;  // below a list: walked only to be described under "types"
};

}  // namespace skelvane::sdk
