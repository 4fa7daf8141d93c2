// Model type names and the derivation of the model from the state record.
#include "adapter-sdk/sdk/sdk.h"

namespace sdk {

std::string ostrelTypeName(std::string_view ns, const meta::Type* type) {
  (void)ns;
  std::string_view text = type->text;
  bool list = text.starts_with("[]") || text.starts_with("*[]");
  if (text.starts_with("*")) text.remove_prefix(1);
  if (text.starts_with("[]")) text.remove_prefix(2);
  auto dot = text.rfind('.');
  if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  if (text.starts_with("*")) text.remove_prefix(1);
  return (list ? "[]" : "") + std::string(text);
}

strfmt::MaybeError parseStructTagsFromState(AdapterModel* model, const meta::Any& state) {
  // The derivation of "config", "types" and "model" from the field tables is
  // not built yet: the model keeps its skeleton.
  (void)model;
  (void)state;
  return std::nullopt;
}

}  // namespace sdk
