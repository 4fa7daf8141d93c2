// A field's description: the text its record's `<Field>Desc` operation returns.
#include <memory>

#include <unicode/uchar.h>

#include "skelvane/sdk/internal/state.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::sdk {
namespace {

// Only operations whose names begin with an upper-case letter can be found.
bool isExported(std::string_view name) {
  if (name.empty()) return false;
  const utf8::Rune first = utf8::decode(name, 0);
  return first.valid && u_isupper(static_cast<UChar32>(first.value));
}

bool isBuiltinText(const meta::Type* t) {
  return (t->kind == meta::Kind::String || t->kind == meta::Kind::TextView) && !t->isNamed();
}

}  // namespace

std::pair<std::string, strfmt::MaybeError> parseDescription(const meta::Type* record, const meta::FieldEntry& field) {
  std::string name(field.name);
  name += "Desc";
  const meta::Method* op = nullptr;
  if (isExported(name)) {
    op = record->method(name, false);
    if (op == nullptr) op = record->method(name, true);
  }
  if (op == nullptr) {
    return {{},
            strfmt::Error{strfmt::sprintf("cant find description method for %s, please define a method '%s() string' in %s",
                                          {field.name, name, ostrelTypeName("", record)})}};
  }
  // The one result must be the built-in text, not a named type of text kind;
  // callText is set exactly for the text operations the framework can call.
  const bool shape = op->params.empty() && op->results.size() == 1 && isBuiltinText(op->results[0]());
  if (!shape || op->callText == nullptr) {
    return {{},
            strfmt::Error{strfmt::sprintf("wrong signature of %s.%s, should be '%s() string'",
                                          {ostrelTypeName("", record), name, name})}};
  }
  // Called on a fresh zero record each time: descriptions are constant texts.
  std::unique_ptr<void, void (*)(void*)> zero(record->ops.create(), record->ops.destroy);
  return {op->callText(zero.get()), std::nullopt};
}

}  // namespace skelvane::sdk
