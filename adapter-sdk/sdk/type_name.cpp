// Model type names: a named type by its short name, an unnamed record by the
// place in the state where it stands.
#include <unicode/uchar.h>

#include "skelvane/sdk/internal/state.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::sdk {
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

// Whether an unnamed record stands anywhere in the type.
bool holdsUnnamedRecord(const meta::Type* t) {
  switch (t->kind) {
    case meta::Kind::Record: return t->isUnnamedRecord();
    case meta::Kind::List:
    case meta::Kind::Array:
    case meta::Kind::Pointer:
    case meta::Kind::Map: return holdsUnnamedRecord(t->elem);
    case meta::Kind::Func:
      for (const meta::Type* p : t->params) {
        if (holdsUnnamedRecord(p)) return true;
      }
      for (const meta::Type* r : t->results) {
        if (holdsUnnamedRecord(r)) return true;
      }
      return false;
    default: return false;
  }
}

// A list, or a reference to one; a fixed-length array is not shown as a list.
bool shownAsList(const meta::Type* t) {
  return t->kind == meta::Kind::List || (t->kind == meta::Kind::Pointer && t->elem->kind == meta::Kind::List);
}

// The name of a type without one reference and then one list around it: a
// named type by its name. A composite type (an array, a map, a list of
// lists, a function, an unnamed record) writes its parts' texts into its own,
// and is named by what follows the last dot of that text (the name of the
// last named type in it), without one leading reference mark.
std::string_view shortName(const meta::Type* t) {
  if (t->kind == meta::Kind::Pointer) t = t->elem;
  if (t->kind == meta::Kind::List) t = t->elem;
  if (t->isNamed()) return t->name;
  std::string_view text = t->text;
  if (const auto dot = text.rfind('.'); dot != std::string_view::npos) text.remove_prefix(dot + 1);
  if (text.starts_with('*')) text.remove_prefix(1);
  return text;
}

}  // namespace

bool isArrayType(const meta::Type* type) {
  return type->kind == meta::Kind::List || type->kind == meta::Kind::Array;
}

std::string ostrelTypeName(std::string_view ns, const meta::Type* type) {
  std::string name = shownAsList(type) ? "[]" : "";
  if (!ns.empty() && holdsUnnamedRecord(type)) {
    name += nameFromNamespace(ns);
  } else {
    name += shortName(type);
  }
  return name;
}

}  // namespace skelvane::sdk
