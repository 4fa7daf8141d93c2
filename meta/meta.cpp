#include "meta/meta.h"

namespace meta {

std::string_view FieldEntry::codecName() const {
  std::string_view n = jsonTag.substr(0, jsonTag.find(','));
  return n.empty() ? name : n;
}

bool FieldEntry::omitEmpty() const {
  std::string_view opts = jsonTag;
  auto comma = opts.find(',');
  if (comma == std::string_view::npos) return false;
  opts.remove_prefix(comma + 1);
  while (!opts.empty()) {
    auto next = opts.find(',');
    if (opts.substr(0, next) == "omitempty") return true;
    if (next == std::string_view::npos) break;
    opts.remove_prefix(next + 1);
  }
  return false;
}

const Method* Type::method(std::string_view n, bool onPointer) const {
  for (const Method& m : methods) {
    if (m.name == n && m.onPointer == onPointer) return &m;
  }
  return nullptr;
}

bool IsEmptyValue(const Type* t, const void* v) {
  switch (t->kind) {
    case Kind::Bool: return !*static_cast<const bool*>(v);
    case Kind::Int: return *static_cast<const std::int64_t*>(v) == 0;
    case Kind::Int64: return *static_cast<const long long*>(v) == 0;
    case Kind::Int32: return *static_cast<const int*>(v) == 0;
    case Kind::Int16: return *static_cast<const short*>(v) == 0;
    case Kind::Int8: return *static_cast<const signed char*>(v) == 0;
    case Kind::Uint64: return *static_cast<const std::uint64_t*>(v) == 0;
    case Kind::Uint32: return *static_cast<const unsigned*>(v) == 0;
    case Kind::Uint16: return *static_cast<const unsigned short*>(v) == 0;
    case Kind::Uint8: return *static_cast<const unsigned char*>(v) == 0;
    case Kind::Float64: return *static_cast<const double*>(v) == 0;
    case Kind::Float32: return *static_cast<const float*>(v) == 0;
    case Kind::String: return static_cast<const std::string*>(v)->empty();
    case Kind::TextView: return static_cast<const std::string_view*>(v)->empty();
    case Kind::List:
    case Kind::Map: return t->ops.size(v) == 0;
    case Kind::Array: return t->length == 0;
    case Kind::Pointer: return t->ops.target(v) == nullptr;
    case Kind::Func: return false;
    case Kind::Record: return false;  // a record is always written
  }
  return false;
}

namespace detail {
const char* scalarText(Kind k) {
  switch (k) {
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Int64: return "int64";
    case Kind::Int32: return "int32";
    case Kind::Int16: return "int16";
    case Kind::Int8: return "int8";
    case Kind::Uint64: return "uint64";
    case Kind::Uint32: return "uint32";
    case Kind::Uint16: return "uint16";
    case Kind::Uint8: return "uint8";
    case Kind::Float64: return "float64";
    case Kind::Float32: return "float32";
    case Kind::String:
    case Kind::TextView: return "string";
    default: return "";
  }
}
}  // namespace detail

}  // namespace meta
