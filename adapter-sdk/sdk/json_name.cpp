// The JSON name under which a field of the state record shows in the model.
#include "skelvane/log/exported.h"
#include "skelvane/sdk/internal/state.h"

namespace skelvane::sdk {

std::string_view getValidJSONTag(const meta::Type* record, const meta::FieldEntry& field) {
  // The name is the tag up to its first comma, blanks and all.
  const std::string_view name = field.jsonName;
  if (name.empty()) {
    logutil::Warnf("Field %s in %s do not have JSON tag", field.name, ostrelTypeName("", record));
    return {};
  }
  if (name == "-") return {};
  return name;
}

}  // namespace skelvane::sdk
