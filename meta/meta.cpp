/*
 * Builds and queries run-time type descriptions. Each field entry reads its JSON tag and state tag
 * once, when it is built. A record looks up its operations by name and receiver, and values are
 * tested for omitempty emptiness and for pointer-insensitive type identity. While a record is
 * being described, a Describing guard keeps its name on a shared stack. A record reached again
 * inside its own description is then reported as a chain, and the process exits.
 */
#include "skelvane/meta/meta.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "skelvane/jsontext/jsontext.h"

namespace skelvane::meta {

// Splits at the first comma. Without a comma, the whole text is the state type, unless it is
// exactly "sensitive". With a comma, the part after it must be exactly "sensitive":
// "optional,sensitive" gives type optional and sensitive, while "produce, sensitive" is
// BadSensitive and keeps " sensitive". A second comma gives TooManyParts and sets no type.
StateTag StateTag::parse(std::string_view text) {
  StateTag tag;
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) {
    if (text == "sensitive") {
      tag.sensitive = true;
    } else {
      tag.stateType = text;
    }
    return tag;
  }
  const std::string_view second = text.substr(comma + 1);
  if (second.find(',') != std::string_view::npos) {
    tag.form = Form::TooManyParts;
  } else if (second != "sensitive") {
    tag.form = Form::BadSensitive;
    tag.secondPart = second;
  } else {
    tag.stateType = text.substr(0, comma);
    tag.sensitive = true;
  }
  return tag;
}

namespace {

// Compares only the parts after the first comma, each by exact match. In "a,string,omitempty" it
// checks "string" and then "omitempty". The name part is never compared, so the tag "omitempty"
// carries no options.
bool hasOption(std::string_view jsonTag, std::string_view option) {
  auto comma = jsonTag.find(',');
  while (comma != std::string_view::npos) {
    jsonTag.remove_prefix(comma + 1);
    comma = jsonTag.find(',');
    if (jsonTag.substr(0, comma) == option) return true;
  }
  return false;
}

}  // namespace

// The initializer of codecName reads jsonName, so jsonName must be declared before it. Only the
// exact tag "-" skips a field; "-," names the field "-".
FieldEntry::FieldEntry(std::string_view name_, std::string_view jsonTag_, std::string_view stateTag_,
                       const Type* type_, void* (*at_)(void*))
    : name(name_),
      jsonTag(jsonTag_),
      stateTag(stateTag_),
      type(type_),
      at(at_),
      jsonName(jsonTag_.substr(0, jsonTag_.find(','))),
      codecName(jsonName.empty() ? name_ : jsonName),
      skipped(jsonTag_ == "-"),
      omitEmpty(hasOption(jsonTag_, "omitempty")),
      state(StateTag::parse(stateTag_)) {
  jsontext::appendString(quotedName, codecName);
}

const Method* Type::method(std::string_view n, bool onPointer) const {
  for (const Method& m : methods) {
    if (m.name == n && m.onPointer == onPointer) return &m;
  }
  return nullptr;
}

// A scalar is empty when it equals its value-initialised value, so -0.0 counts as empty. Lists and
// maps are empty when their size is 0, an array only when its length is 0 whatever it holds, and a
// pointer when it refers to nothing.
bool isEmptyValue(const Type* t, const void* v) {
  bool empty = false;
  if (visitScalar(t->kind, [&](auto scalar) {
        using T = typename decltype(scalar)::type;
        empty = *static_cast<const T*>(v) == T{};
      })) {
    return empty;
  }
  switch (t->kind) {
    case Kind::List:
    case Kind::Map: return t->ops.size(v) == 0;
    case Kind::Array: return t->length == 0;
    case Kind::Pointer: return t->ops.target(v) == nullptr;
    default: return false;  // a record is always written
  }
}

// True for equal descriptions, or for two pointers whose targets are the same type by this same
// rule, level by level. A null on only one side never matches.
bool sameType(const Type* a, const Type* b) {
  if (a == b) return true;
  return a != nullptr && b != nullptr && a->kind == Kind::Pointer && b->kind == Kind::Pointer &&
         sameType(a->elem, b->elem);
}

namespace detail {

namespace {

// The records whose descriptions are being made, outermost first.
std::vector<std::string>& recordsBeingDescribed() {
  static std::vector<std::string> records;
  return records;
}

}  // namespace

// The mark becomes the stack depth plus one, so it is nonzero while the guard lives, and mark - 1
// is where this record's name sits. A record with an empty name is not pushed.
Describing::Describing(std::size_t& mark, std::string name) : mark_(mark), joined_(!name.empty()) {
  mark_ = recordsBeingDescribed().size() + 1;
  if (joined_) recordsBeingDescribed().push_back(std::move(name));
}

Describing::~Describing() {
  mark_ = 0;
  if (joined_) recordsBeingDescribed().pop_back();
}

// Example: the stack [ring::Up, ring::Down] with mark 1 gives "ring::Up holds itself: ring::Up
// holds ring::Down, which holds ring::Up". An index at or past the end names the record "?".
// std::_Exit ends the process without running destructors or exit handlers.
void refuseHoldingItself(std::size_t mark) {
  // "A holds B, which holds A": the records described since the mark.
  const auto& chain = recordsBeingDescribed();
  const auto first = chain.begin() + static_cast<std::ptrdiff_t>(std::min(mark - 1, chain.size()));
  const std::string record = first == chain.end() ? std::string("?") : *first;
  std::string line = "refusing to start: the record " + record + " holds itself: " + record;
  const char* link = " holds ";
  for (auto r = first == chain.end() ? first : first + 1; r != chain.end(); ++r, link = ", which holds ") {
    line += link + *r;
  }
  line += link + record + "\n";
  std::fputs(line.c_str(), stderr);
  std::_Exit(1);
}

std::string unnamedRecordText(const std::vector<FieldEntry>& fields) {
  if (fields.empty()) return "struct {}";
  std::string text = "struct {";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ";";
    text.append(" ").append(fields[i].name).append(" ").append(fields[i].type->text);
  }
  return text + " }";
}

std::string funcText(const std::vector<const Type*>& params, const std::vector<const Type*>& results) {
  std::string text = "func(";
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) text += ", ";
    text += params[i]->text;
  }
  text += ")";
  if (results.size() == 1) text += " " + results[0]->text;
  return text;
}

std::string cxxName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace detail

}  // namespace skelvane::meta
