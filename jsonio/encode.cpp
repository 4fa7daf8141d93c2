// Writing described values as JSON, indented or compact.
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "jsonio/jsonio.h"
#include "jsontext/jsontext.h"

namespace jsonio {
namespace {

using meta::FieldEntry;
using meta::Kind;
using meta::Type;

template <class T>
bool AppendFloat(std::string& out, T v, strfmt::MaybeError& error) {
  if (jsontext::appendFloat(out, v)) return true;
  error = strfmt::Error{"json: unsupported value: " + std::string(jsontext::nonFiniteText(v))};
  return false;
}

template <class T>
void AppendInteger(std::string& out, const void* v) {
  jsontext::appendInteger(out, *static_cast<const T*>(v));
}

// A close upper guess of a value's encoded length, so that the output can be
// reserved once instead of growing (and being copied) step by step.
std::size_t EstimateSize(const Type* t, const void* v, std::size_t depth) {
  const std::size_t line = 2 * depth + 2;
  switch (t->kind) {
    case Kind::String:
    case Kind::TextView: {
      std::size_t n = t->kind == Kind::String ? static_cast<const std::string*>(v)->size()
                                              : static_cast<const std::string_view*>(v)->size();
      return n + n / 16 + 2;
    }
    case Kind::List:
    case Kind::Array: {
      std::size_t n = t->kind == Kind::List ? t->ops.size(v) : t->length;
      std::size_t total = 2 + line;
      for (std::size_t i = 0; i < n; ++i) {
        total += line + 1 + EstimateSize(t->elem, t->ops.index(const_cast<void*>(v), i), depth + 1);
      }
      return total;
    }
    case Kind::Pointer: {
      const void* target = t->ops.target(v);
      return target == nullptr ? 4 : EstimateSize(t->elem, target, depth);
    }
    case Kind::Record: {
      std::size_t total = 2 + line;
      for (const FieldEntry& f : t->fields) {
        total += line + f.codecName().size() + 5 + EstimateSize(f.type, f.at(const_cast<void*>(v)), depth + 1);
      }
      return total;
    }
    case Kind::Map: {
      std::size_t total = 2 + line;
      t->ops.forEach(v, [&](std::string_view key, const void* value) {
        total += line + key.size() + 5 + EstimateSize(t->elem, value, depth + 1);
      });
      return total;
    }
    default:
      return 24;
  }
}

class Encoder {
 public:
  Encoder(std::string& out, bool indent) : out_(out), indent_(indent) {}

  strfmt::MaybeError Run(const Type* t, const void* v) {
    std::size_t start = out_.size();
    out_.reserve(start + EstimateSize(t, v, 0));
    if (!Value(t, v)) {
      out_.resize(start);  // nothing of a failed encoding stays
      return std::move(error_);
    }
    if (indent_) out_ += '\n';
    return std::nullopt;
  }

 private:
  // A record field as written: its key with the colon, ready to append.
  struct FieldOut {
    const FieldEntry* field;
    std::string key;
    bool omitEmpty;
  };

  bool Value(const Type* t, const void* v) {
    switch (t->kind) {
      case Kind::Bool: out_ += *static_cast<const bool*>(v) ? "true" : "false"; return true;
      case Kind::Int: AppendInteger<std::int64_t>(out_, v); return true;
      case Kind::Int64: AppendInteger<long long>(out_, v); return true;
      case Kind::Int32: AppendInteger<int>(out_, v); return true;
      case Kind::Int16: AppendInteger<short>(out_, v); return true;
      case Kind::Int8: AppendInteger<signed char>(out_, v); return true;
      case Kind::Uint64: AppendInteger<std::uint64_t>(out_, v); return true;
      case Kind::Uint32: AppendInteger<unsigned>(out_, v); return true;
      case Kind::Uint16: AppendInteger<unsigned short>(out_, v); return true;
      case Kind::Uint8: AppendInteger<unsigned char>(out_, v); return true;
      case Kind::Float64: return AppendFloat(out_, *static_cast<const double*>(v), error_);
      case Kind::Float32: return AppendFloat(out_, *static_cast<const float*>(v), error_);
      case Kind::String: jsontext::appendString(out_, *static_cast<const std::string*>(v)); return true;
      case Kind::TextView: jsontext::appendString(out_, *static_cast<const std::string_view*>(v)); return true;
      case Kind::List:
        if (t->ops.isNull(v)) {
          out_ += "null";
          return true;
        }
        return Elements(t, v, t->ops.size(v));
      case Kind::Array: return Elements(t, v, t->length);
      case Kind::Pointer: {
        const void* target = t->ops.target(v);
        if (target == nullptr) {
          out_ += "null";
          return true;
        }
        return Value(t->elem, target);
      }
      case Kind::Map: return Map(t, v);
      case Kind::Record: return Record(t, v);
      case Kind::Func: break;
    }
    error_ = strfmt::Error{"json: unsupported type: " + t->text};
    return false;
  }

  bool Elements(const Type* t, const void* v, std::size_t n) {
    out_ += '[';
    ++depth_;
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) out_ += ',';
      NewLine();
      if (!Value(t->elem, t->ops.index(const_cast<void*>(v), i))) return false;
    }
    --depth_;
    if (n > 0) NewLine();
    out_ += ']';
    return true;
  }

  bool Map(const Type* t, const void* v) {
    out_ += '{';
    ++depth_;
    bool any = false;
    bool ok = true;
    t->ops.forEach(v, [&](std::string_view key, const void* value) {
      if (!ok) return;
      if (any) out_ += ',';
      any = true;
      NewLine();
      jsontext::appendString(out_, key);
      out_ += indent_ ? ": " : ":";
      ok = Value(t->elem, value);
    });
    if (!ok) return false;
    --depth_;
    if (any) NewLine();
    out_ += '}';
    return true;
  }

  bool Record(const Type* t, const void* v) {
    out_ += '{';
    ++depth_;
    bool any = false;
    for (const FieldOut& f : FieldsOf(t)) {
      const void* fv = f.field->at(const_cast<void*>(v));
      if (f.omitEmpty && meta::IsEmptyValue(f.field->type, fv)) continue;
      if (any) out_ += ',';
      any = true;
      NewLine();
      out_ += f.key;
      if (!Value(f.field->type, fv)) return false;
    }
    --depth_;
    if (any) NewLine();
    out_ += '}';
    return true;
  }

  void NewLine() {
    if (!indent_) return;
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }

  const std::vector<FieldOut>& FieldsOf(const Type* t) {
    auto it = fields_.find(t);
    if (it != fields_.end()) return it->second;
    std::vector<FieldOut> list;
    for (const FieldEntry& f : t->fields) {
      if (f.codecSkipped()) continue;
      FieldOut o{&f, {}, f.omitEmpty()};
      jsontext::appendString(o.key, f.codecName());
      o.key += indent_ ? ": " : ":";
      list.push_back(std::move(o));
    }
    return fields_.emplace(t, std::move(list)).first->second;
  }

  std::string& out_;
  bool indent_;
  std::size_t depth_ = 0;
  strfmt::MaybeError error_;
  std::unordered_map<const Type*, std::vector<FieldOut>> fields_;
};

}  // namespace

strfmt::MaybeError EncodeIndented(std::string& out, const meta::Type* type, const void* ptr) {
  return Encoder(out, true).Run(type, ptr);
}

strfmt::MaybeError EncodeCompact(std::string& out, const meta::Type* type, const void* ptr) {
  return Encoder(out, false).Run(type, ptr);
}

}  // namespace jsonio
