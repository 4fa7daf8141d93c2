// Model type names: a named type by its short name, an unnamed record by the
// place in the state where it stands.
#include <unicode/uchar.h>

#include "adapter-sdk/sdk/sdk.h"
#include "adapter-sdk/sdk/state.h"
#include "utf8/utf8.h"

namespace sdk {
namespace {

bool isWordSeparator(UChar32 c) {
  if (c < 0x80) {
    bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return !word;
  }
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
}

// Title-cases the first character and every character after a word
// separator; never lower-cases. Each byte outside valid UTF-8 becomes U+FFFD.
void appendTitled(std::string& out, std::string_view piece) {
  bool afterSeparator = true;
  utf8::forEachRune(piece, [&](const utf8::Rune& r) {
    const auto c = static_cast<UChar32>(r.value);
    const UChar32 shown = afterSeparator ? u_totitle(c) : c;
    afterSeparator = isWordSeparator(c);
    utf8::append(out, static_cast<char32_t>(shown));
  });
}

// "a.b_c.d" -> "AB_cD": the namespace without a trailing ".*", each dotted
// piece title-cased, joined without separators.
std::string nameFromNamespace(std::string_view ns) {
  if (ns.ends_with(".*")) ns.remove_suffix(2);
  std::string name;
  name.reserve(ns.size());
  while (true) {
    const auto dot = ns.find('.');
    appendTitled(name, ns.substr(0, dot));
    if (dot == std::string_view::npos) break;
    ns.remove_prefix(dot + 1);
  }
  return name;
}

// The last dotted piece of the type text, without one leading reference and
// one leading list marker.
std::string_view shortName(std::string_view text) {
  if (text.starts_with('*')) text.remove_prefix(1);
  if (text.starts_with("[]")) text.remove_prefix(2);
  if (const auto dot = text.rfind('.'); dot != std::string_view::npos) text.remove_prefix(dot + 1);
  if (text.starts_with('*')) text.remove_prefix(1);
  return text;
}

}  // namespace

bool isArrayType(const meta::Type* type) {
  return type->kind == meta::Kind::List || type->kind == meta::Kind::Array;
}

std::string ostrelTypeName(std::string_view ns, const meta::Type* type) {
  const std::string_view text = type->text;
  // A fixed-length array is not shown as a list.
  const bool list = text.starts_with("[]") || text.starts_with("*[]");
  std::string name = list ? "[]" : "";
  if (!ns.empty() && text.find("struct {") != std::string_view::npos) {
    name += nameFromNamespace(ns);
  } else {
    name += shortName(text);
  }
  return name;
}

}  // namespace sdk
