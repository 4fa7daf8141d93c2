// Decoding a text straight into described values, without a document tree,
// in one pass that also checks it: the reader checks every byte it passes.
// A syntax error anywhere stores nothing, so the value is put back as it was
// when one is met after values were stored. The decoder takes the stop-byte
// scan as a parameter: decode.cpp instantiates it with BlockScan, which the
// program uses, and the reference library that only tests link
// (jsonio/testing/) with ByteScan. Internal to jsonio.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "skelvane/jsonio/internal.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/jsonio/reader.h"
#include "skelvane/jsontext/escaped.h"
#include "skelvane/jsontext/jsontext.h"
#include "skelvane/jsontext/scan.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::jsonio::detail {

using meta::FieldEntry;
using meta::Kind;
using meta::Type;

// The field of a record that a key fills: an exact match of its JSON name
// first, else one under case folding. `hint` is where the previous key
// matched: keys mostly come in declaration order.
inline const FieldEntry* findField(const Type* t, std::string_view key, std::size_t& hint) {
  const std::vector<FieldEntry>& fields = t->fields;
  const std::size_t n = fields.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = hint + i < n ? hint + i : hint + i - n;
    const FieldEntry& f = fields[j];
    if (!f.skipped && f.codecName == key) {
      hint = j + 1 < n ? j + 1 : 0;
      return &f;
    }
  }
  for (const FieldEntry& f : fields) {
    if (!f.skipped && equalFold(f.codecName, key)) return &f;
  }
  return nullptr;
}

// The JSON type of the value starting with c, as type errors name it.
inline std::string_view jsonKind(char c) {
  switch (c) {
    case '{': return "object";
    case '[': return "array";
    case '"': return "string";
    case 't': case 'f': return "bool";
    case 'n': return "null";
    default: return "number";
  }
}

// An integer literal's value: no fraction or exponent, and within T's range.
template <class T>
bool parseInteger(std::string_view lit, T& out) {
  bool negative = lit[0] == '-';
  if (negative) {
    if constexpr (std::is_unsigned_v<T>) return false;
    lit.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  for (char c : lit) {
    if (!jsontext::isDigit(c)) return false;
    auto d = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if (negative) {
    if (magnitude > max + 1) return false;  // the lowest value is -(max + 1)
    out = magnitude == 0 ? T{0} : static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
  } else {
    if (magnitude > max) return false;
    out = static_cast<T>(magnitude);
  }
  return true;
}

// Any number; one too large for T is an error, one too small reads as zero
// or the nearest tiny value.
template <class T>
bool parseFloat(std::string_view lit, T& out) {
  T v{};
  auto [end, ec] = std::from_chars(lit.data(), lit.data() + lit.size(), v);
  (void)end;
  if (ec == std::errc()) {
    out = v;
    return true;
  }
  std::string copy(lit);
  if constexpr (std::is_same_v<T, float>) {
    v = std::strtof(copy.c_str(), nullptr);
  } else {
    v = std::strtod(copy.c_str(), nullptr);
  }
  if (std::isinf(v)) return false;
  out = v;
  return true;
}

template <class Scan>
class Decoder : public Reader<Scan> {
  using Base = Reader<Scan>;
  using Base::p_;
  using Base::next;
  using Base::skipSpace;

 public:
  Decoder(std::string_view text, TextStore* store) : Base(text), store_(store) {}

  // The first type error, or nullopt; throws SyntaxStop at a syntax error.
  strfmt::MaybeError run(const Type* t, void* v) {
    skipSpace();
    readValue(t, v);
    skipSpace();
    this->endOfText();
    return std::move(error_);
  }

 private:
  // p_ is at the first byte of a value; afterwards it is just past the value.
  void readValue(const Type* t, void* v) {
    const char c = next();
    if (c == 'n') {
      this->takeLiteral("null");
      readNull(t, v);
      return;
    }
    switch (t->kind) {
      case Kind::Record:
        if (c == '{') return readObject(t, v);
        break;
      case Kind::List:
        if (c == '[') return readList(t, v);
        break;
      case Kind::Array:
        if (c == '[') return readArray(t, v);
        break;
      case Kind::Pointer:
        return readPointer(t, v);
      case Kind::String:
        if (c == '"') return readString(*static_cast<std::string*>(v));
        break;
      case Kind::TextView:
        if (c == '"') {
          if (store_ == nullptr) {
            unsupported("string", t, " (text views need a text store)");
            return this->skipValue();
          }
          return readTextView(*static_cast<std::string_view*>(v));
        }
        break;
      case Kind::RawString:
        if (c == '"') {
          if (store_ == nullptr) {
            unsupported("string", t, " (text views need a text store)");
            return this->skipValue();
          }
          return readRawString(v);
        }
        break;
      case Kind::EscapedText:
        if (c == '"') {
          auto& out = *static_cast<jsontext::EscapedText*>(v);
          out.clear();
          out.append(jsontext::RawString(this->template takeString<false>().bytes));
          return;
        }
        break;
      case Kind::Bool:
        if (c == 't') {
          this->takeLiteral("true");
          *static_cast<bool*>(v) = true;
          return;
        }
        if (c == 'f') {
          this->takeLiteral("false");
          *static_cast<bool*>(v) = false;
          return;
        }
        break;
      case Kind::Map:
        unsupported(jsonKind(c), t, " (maps are not read)");
        return this->skipValue();
      case Kind::Func:
        break;
      default:  // the numbers
        if (c == '-' || jsontext::isDigit(c)) return readNumber(t, v);
        break;
    }
    typeError(jsonKind(c), t);
    this->skipValue();
  }

  // null changes nothing, except that it makes a list absent and a
  // reference or map refer to nothing.
  void readNull(const Type* t, void* v) {
    switch (t->kind) {
      case Kind::List: t->ops.setNull(v); break;
      case Kind::Pointer:
      case Kind::Map: t->ops.reset(v); break;
      default: break;
    }
  }

  void readPointer(const Type* t, void* v) {
    void* target = t->ops.makeTarget(v);
    if (target == nullptr) {
      unsupported(jsonKind(next()), t, " (a nil pointer that cannot be filled)");
      return this->skipValue();
    }
    readValue(t->elem, target);
  }

  void readObject(const Type* t, void* record) {
    this->open();
    skipSpace();
    if (!this->first('}')) return;
    const Type* outer = record_;
    const std::size_t pathSize = path_.size();
    std::size_t hint = 0;
    do {
      this->expectKey();
      const FieldEntry* f = expectedKey(t, hint);
      if (f == nullptr) f = findField(t, readKey(), hint);
      this->takeColon();
      if (f != nullptr && f->type->kind == Kind::RawString && store_ != nullptr && next() == '"') {
        // A string into a text kept as read, the most common field of all:
        // no type error can come of it, so no path to keep for one.
        readRawString(f->at(record));
      } else if (f != nullptr) {
        record_ = t;
        path_.push_back(f->codecName);
        readValue(f->type, f->at(record));
        path_.resize(pathSize);
        record_ = outer;
      } else {
        this->skipValue();
      }
    } while (this->nextMember());
  }

  // Decodes into the existing elements index by index, then takes the new length.
  void readList(const Type* t, void* v) {
    const meta::Ops& ops = t->ops;
    std::size_t have = ops.size(v);
    const char* start = p_;
    const std::size_t n = readElements([&](std::size_t i) {
      if (i == 1) reserveLike(ops, v, start);
      if (i >= have) ops.resize(v, have = i + 1);
      readValue(t->elem, ops.index(v, i));
    });
    ops.resize(v, n);
  }

  // Reserves the list, once its first element is read, for as many more
  // elements of that element's length as the rest of the text holds: growing
  // a large list step by step copies it and touches fresh pages each time.
  // Elements of a few bytes may be followed by far longer ones, so only long
  // ones count; a guess that cannot be had leaves the list to grow.
  void reserveLike(const meta::Ops& ops, void* v, const char* start) {
    const auto first = static_cast<std::size_t>(p_ - start);
    if (first < kLongElement) return;
    std::size_t guess = static_cast<std::size_t>(this->end_ - p_) / first + 1;
    guess += guess / 8;
    try {
      ops.reserve(v, ops.size(v) + guess);
    } catch (const std::bad_alloc&) {
    }
  }
  static constexpr std::size_t kLongElement = 64;

  // A fixed-length array drops extra elements and zeroes missing ones.
  void readArray(const Type* t, void* v) {
    const std::size_t n = readElements([&](std::size_t i) {
      if (i < t->length) {
        readValue(t->elem, t->ops.index(v, i));
      } else {
        this->skipValue();
      }
    });
    for (std::size_t i = n; i < t->length; ++i) t->elem->ops.reset(t->ops.index(v, i));
  }

  // Walks the array at p_, handing each element's index to `element`, which
  // takes the element; returns the number of elements.
  template <class F>
  std::size_t readElements(F&& element) {
    this->open();
    skipSpace();
    if (!this->first(']')) return 0;
    std::size_t n = 0;
    do {
      element(n++);
    } while (this->nextElement());
    return n;
  }

  void readNumber(const Type* t, void* v) {
    const std::string_view lit = this->takeNumber();
    bool ok = false;
    meta::visitScalar(t->kind, [&](auto type) {
      using T = typename decltype(type)::type;
      if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        ok = parseInteger(lit, *static_cast<T*>(v));
      } else if constexpr (std::is_floating_point_v<T>) {
        ok = parseFloat(lit, *static_cast<T*>(v));
      }
    });
    if (!ok) typeError("number " + std::string(lit), t);
  }

  // The string at p_, kept as it stands in the text.
  void readRawString(void* v) {
    *static_cast<jsontext::RawString*>(v) = jsontext::RawString(this->template takeString<false>().bytes);
  }

  void readString(std::string& out) {
    const StringBody body = this->template takeString<true>();
    if (body.plain) {
      out.assign(body.bytes);
    } else {
      out.clear();
      jsontext::appendUnquoted(out, body.bytes, false);
    }
  }

  // A view into the text, or into the store when the string needs unescaping.
  void readTextView(std::string_view& out) {
    const StringBody body = this->template takeString<true>();
    if (body.plain) {
      out = body.bytes;
      return;
    }
    // Repair can triple a byte (one invalid byte becomes U+FFFD).
    std::string& block = store_->reserve(3 * body.bytes.size());
    const std::size_t start = block.size();
    jsontext::appendUnquoted(block, body.bytes, false);
    out = std::string_view(block).substr(start);
  }

  // The field after the one the previous key matched, when the key at p_ is
  // its name exactly as the writer writes it (keys mostly come in
  // declaration order, unescaped): p_ is then past the key. Such bytes are a
  // valid string whose text is that name, so there is nothing to check.
  const FieldEntry* expectedKey(const Type* t, std::size_t& hint) {
    const std::vector<FieldEntry>& fields = t->fields;
    if (hint >= fields.size()) return nullptr;
    const FieldEntry& f = fields[hint];
    const std::string_view quoted = f.quotedName;
    if (f.skipped || static_cast<std::size_t>(this->end_ - p_) < quoted.size() ||
        std::memcmp(p_, quoted.data(), quoted.size()) != 0) {
      return nullptr;
    }
    p_ += quoted.size();
    hint = hint + 1 < fields.size() ? hint + 1 : 0;
    return &f;
  }

  // A key, unescaped into key_ when it needs it.
  std::string_view readKey() {
    const StringBody body = this->template takeString<true>();
    if (body.plain) return body.bytes;
    key_.clear();
    jsontext::appendUnquoted(key_, body.bytes, false);
    return key_;
  }

  // Keeps the first error in text order, such as "json: cannot unmarshal
  // string into Go struct field Automation.skelvane.automation.prComment of
  // type bool": the innermost record, the JSON names from the top, the type.
  void typeError(std::string_view found, const Type* t) { unsupported(found, t, ""); }

  void unsupported(std::string_view found, const Type* t, std::string_view why) {
    if (error_) return;
    std::string m = "json: cannot unmarshal ";
    m += found;
    if (record_ != nullptr) {
      m += " into Go struct field ";
      m += record_->name;
      for (std::string_view name : path_) {
        m += '.';
        m += name;
      }
    } else {
      m += " into Go value";
    }
    m += " of type ";
    m += t->text;
    m += why;
    error_ = strfmt::Error{std::move(m)};
  }

  TextStore* store_;
  strfmt::MaybeError error_;
  const Type* record_ = nullptr;        // the innermost record being filled, for messages
  std::vector<std::string_view> path_;  // JSON names of the fields being filled, for messages
  std::string key_;
};

// Whether a value of the type can refer to a value it does not hold, which a
// copy of it would share: such a value cannot be put back by keeping a copy.
inline bool refersOutside(const Type* t) {
  switch (t->kind) {
    case Kind::Pointer: return true;
    case Kind::List:
    case Kind::Array:
    case Kind::Map: return refersOutside(t->elem);
    case Kind::Record:
      return std::any_of(t->fields.begin(), t->fields.end(),
                         [](const FieldEntry& f) { return !f.skipped && refersOutside(f.type); });
    default: return false;
  }
}

// A copy of a value, put back over it on request.
class Saved {
 public:
  Saved(const Type* t, void* v) : t_(t), v_(v), copy_(t->ops.create(), t->ops.destroy) { t->ops.assign(copy_.get(), v); }
  void restore() { t_->ops.assign(v_, copy_.get()); }

 private:
  const Type* t_;
  void* v_;
  std::unique_ptr<void, void (*)(void*)> copy_;
};

template <class Scan>
strfmt::MaybeError decodeWith(std::string_view text, const meta::Type* type, void* ptr, TextStore* store) {
  // A copy is put back should a syntax error stop the read. What a
  // reference refers to would change under the copy too, and some values
  // cannot be copied: then the whole text is checked first instead.
  std::optional<Saved> saved;
  const meta::Ops& ops = type->ops;
  if (refersOutside(type) || !ops.create || !ops.assign || !ops.destroy) {
    if (auto err = checkWith<Scan>(text)) return err;
  } else {
    saved.emplace(type, ptr);
  }
  Decoder<Scan> decoder(text, store);
  try {
    return decoder.run(type, ptr);
  } catch (const SyntaxStop&) {
    if (saved) saved->restore();
    return decoder.takeSyntaxError();
  }
}

}  // namespace skelvane::jsonio::detail
