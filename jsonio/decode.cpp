// Decoding a checked text straight into described values, without a
// document tree. Because the whole text has passed the syntax check, the
// decoder reads its syntax without checking again; only the array lengths the
// check counted are tested against the text, as they size the lists.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "jsonio/internal.h"
#include "jsonio/jsonio.h"
#include "jsontext/scan.h"
#include "utf8/utf8.h"

namespace jsonio {
namespace {

using meta::FieldEntry;
using meta::Kind;
using meta::Type;

// The field of a record that a key fills: an exact match of its JSON name
// first, else one under case folding. `hint` is where the previous key
// matched: keys mostly come in declaration order.
const FieldEntry* findField(const Type* t, std::string_view key, std::size_t& hint) {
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
    if (!f.skipped && detail::equalFold(f.codecName, key)) return &f;
  }
  return nullptr;
}

// The JSON type of the value starting with c, as type errors name it.
std::string_view jsonKind(char c) {
  switch (c) {
    case '{': return "object";
    case '[': return "array";
    case '"': return "string";
    case 't': case 'f': return "bool";
    case 'n': return "null";
    default: return "number";
  }
}

bool isNumberByte(char c) {
  return jsontext::isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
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

class Decoder {
 public:
  Decoder(std::string_view text, const detail::ScanInfo& info, TextStore* store)
      : begin_(text.data()), p_(begin_), end_(begin_ + text.size()), info_(info), store_(store) {}

  strfmt::MaybeError run(const Type* t, void* v) {
    skipSpace();
    readValue(t, v);
    return std::move(error_);
  }

 private:
  void skipSpace() { p_ = jsontext::skipSpace(p_, end_); }

  // The text was checked, so the decoder meets what it expects. Still, it
  // never reads or moves past the end: should the check and the decoder ever
  // disagree on the text, the decode ends at its end instead of running off.
  char peek() const { return p_ < end_ ? *p_ : '\0'; }
  void advance(std::size_t n) { p_ = static_cast<std::size_t>(end_ - p_) < n ? end_ : p_ + n; }

  // p_ is at the first byte of a value; afterwards it is just past the value.
  void readValue(const Type* t, void* v) {
    const char c = peek();
    if (c == 'n') {
      advance(4);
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
            return skip();
          }
          return readTextView(*static_cast<std::string_view*>(v));
        }
        break;
      case Kind::Bool:
        if (c == 't' || c == 'f') {
          *static_cast<bool*>(v) = c == 't';
          advance(c == 't' ? 4 : 5);
          return;
        }
        break;
      case Kind::Map:
        unsupported(jsonKind(c), t, " (maps are not read)");
        return skip();
      case Kind::Func:
        break;
      default:  // the numbers
        if (c == '-' || jsontext::isDigit(c)) return readNumber(t, v);
        break;
    }
    typeError(jsonKind(c), t);
    skip();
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
      unsupported(jsonKind(peek()), t, " (a nil pointer that cannot be filled)");
      return skip();
    }
    readValue(t->elem, target);
  }

  void readObject(const Type* t, void* record) {
    advance(1);
    skipSpace();
    if (peek() == '}') {
      advance(1);
      return;
    }
    const Type* outer = record_;
    std::size_t pathSize = path_.size();
    std::size_t hint = 0;
    for (;;) {
      std::string_view key = readKey();
      skipSpace();
      advance(1);  // ':'
      skipSpace();
      if (const FieldEntry* f = findField(t, key, hint)) {
        record_ = t;
        path_.push_back(f->codecName);
        readValue(f->type, f->at(record));
        path_.resize(pathSize);
        record_ = outer;
      } else {
        skip();
      }
      skipSpace();
      const char separator = peek();
      advance(1);
      if (separator != ',') return;  // '}'
      skipSpace();
    }
  }

  // Decodes into the existing elements index by index, then takes the new length.
  void readList(const Type* t, void* v) {
    const meta::Ops& ops = t->ops;
    // The checker's count reserves the list once. It is checked, not trusted:
    // each element needs two bytes of the text, and the count must come out
    // right. Elements are stored by growing the list, never by the count.
    std::size_t length = 0;
    if (nextArray_ < info_.arrayLengths.size()) [[likely]] {
      length = info_.arrayLengths[nextArray_];
    } else {
      outOfStep();
    }
    ++nextArray_;
    if (length > static_cast<std::size_t>(end_ - p_) / 2) [[unlikely]] {
      outOfStep();
      length = 0;
    }
    ops.reserve(v, length);
    std::size_t have = ops.size(v);
    const char* start = p_;
    std::size_t n = readElements([&](std::size_t i) {
      if (i >= have) ops.resize(v, have = i + 1);
      readValue(t->elem, ops.index(v, i));
    });
    if (n != length) [[unlikely]] outOfStep(start);
    ops.resize(v, n);
  }

  // A fixed-length array drops extra elements and zeroes missing ones.
  void readArray(const Type* t, void* v) {
    ++nextArray_;
    std::size_t n = readElements([&](std::size_t i) {
      if (i < t->length) {
        readValue(t->elem, t->ops.index(v, i));
      } else {
        skip();
      }
    });
    for (std::size_t i = n; i < t->length; ++i) t->elem->ops.reset(t->ops.index(v, i));
  }

  // Walks the array at p_, handing each element's index to `element`, which
  // consumes the element; returns the number of elements.
  template <class F>
  std::size_t readElements(F&& element) {
    std::size_t n = 0;
    advance(1);
    skipSpace();
    if (peek() != ']') {
      for (;;) {
        element(n++);
        skipSpace();
        if (peek() != ',') break;
        advance(1);
        skipSpace();
      }
    }
    advance(1);
    return n;
  }

  void readNumber(const Type* t, void* v) {
    const char* start = p_;
    while (p_ < end_ && isNumberByte(*p_)) ++p_;
    std::string_view lit(start, static_cast<std::size_t>(p_ - start));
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

  void readString(std::string& out) {
    bool plain = true;
    std::string_view body = stringBody(plain);
    if (plain) {
      out.assign(body);
    } else {
      out.clear();
      detail::appendUnquoted(out, body, info_.validUtf8);
    }
  }

  // A view into the text, or into the store when the string needs unescaping.
  void readTextView(std::string_view& out) {
    bool plain = true;
    std::string_view body = stringBody(plain);
    if (plain) {
      out = body;
      return;
    }
    // Repair can triple a byte (one invalid byte becomes U+FFFD).
    std::string& block = store_->reserve(3 * body.size());
    std::size_t start = block.size();
    detail::appendUnquoted(block, body, info_.validUtf8);
    out = std::string_view(block).substr(start);
  }

  // A key, unescaped into key_ when it needs it.
  std::string_view readKey() {
    bool plain = true;
    std::string_view body = stringBody(plain);
    if (plain) return body;
    key_.clear();
    detail::appendUnquoted(key_, body, info_.validUtf8);
    return key_;
  }

  // The bytes between the quotation marks of the string at p_; `plain` is
  // cleared when they need unescaping or repair.
  std::string_view stringBody(bool& plain) {
    advance(1);
    const char* start = p_;
    if (info_.validUtf8) {
      for (;;) {
        p_ = jsontext::skipPlain<jsontext::kQuoteBackslash, 32>(p_, end_);
        if (p_ == end_ || *p_ == '"') break;
        plain = false;
        advance(2);
      }
    } else {
      for (;;) {
        p_ = jsontext::skipPlain<jsontext::kQuoteBackslash | jsontext::kControlHigh, 32>(p_, end_);
        if (p_ == end_ || *p_ == '"') break;
        plain = false;
        advance(*p_ == '\\' ? 2 : 1);
      }
    }
    std::string_view body(start, static_cast<std::size_t>(p_ - start));
    advance(1);
    return body;
  }

  void skipString() {
    advance(1);
    for (;;) {
      p_ = jsontext::skipPlain<jsontext::kQuoteBackslash, 32>(p_, end_);
      if (p_ == end_ || *p_ == '"') break;
      advance(2);
    }
    advance(1);
  }

  // Skips one value without storing anything, and without recursion.
  void skip() {
    std::size_t depth = 0;
    do {
      if (p_ == end_) return;
      switch (*p_) {
        case '"':
          skipString();
          break;
        case '[':
          ++nextArray_;
          [[fallthrough]];
        case '{':
          ++depth;
          ++p_;
          break;
        case ']':
        case '}':
          if (depth > 0) --depth;
          ++p_;
          break;
        case ',':
        case ':':
          ++p_;
          break;
        default:
          if (jsontext::isSpace(*p_)) {
            skipSpace();
          } else {  // a number or a literal word
            const char* start = p_;
            while (p_ < end_ && (isNumberByte(*p_) || (*p_ >= 'a' && *p_ <= 'z'))) ++p_;
            if (p_ == start) ++p_;  // anything else, met only out of step
          }
          break;
      }
    } while (depth > 0);
  }

  // The lengths the syntax check counted do not fit the text: a fault of this
  // library, reported over any type error.
  [[gnu::cold, gnu::noinline]] void outOfStep(const char* at = nullptr) {
    if (outOfStep_) return;
    outOfStep_ = true;
    error_ = strfmt::Error{"json: array lengths out of step with the syntax check at offset " +
                           std::to_string((at != nullptr ? at : p_) - begin_)};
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

  const char* begin_;
  const char* p_;
  const char* end_;
  const detail::ScanInfo& info_;
  TextStore* store_;
  std::size_t nextArray_ = 0;  // ordinal of the next array in the text, into info_.arrayLengths
  strfmt::MaybeError error_;
  bool outOfStep_ = false;
  const Type* record_ = nullptr;        // the innermost record being filled, for messages
  std::vector<std::string_view> path_;  // JSON names of the fields being filled, for messages
  std::string key_;
};

}  // namespace

namespace detail {

strfmt::MaybeError decodeChecked(std::string_view text, const ScanInfo& info, const meta::Type* type, void* ptr,
                                 TextStore* store) {
  return Decoder(text, info, store).run(type, ptr);
}

}  // namespace detail

strfmt::MaybeError decode(std::string_view text, const meta::Type* type, void* ptr) {
  detail::ScanInfo info;
  if (auto err = detail::checkText(text, &info)) return err;
  return detail::decodeChecked(text, info, type, ptr, nullptr);
}

strfmt::MaybeError decodeViews(std::string_view text, const meta::Type* type, void* ptr, TextStore& store) {
  detail::ScanInfo info;
  if (auto err = detail::checkText(text, &info)) return err;
  return detail::decodeChecked(text, info, type, ptr, &store);
}

std::string& TextStore::reserve(std::size_t n) {
  if (blocks_.empty() || blocks_.back()->capacity() - blocks_.back()->size() < n) {
    auto block = std::make_unique<std::string>();
    block->reserve(std::max<std::size_t>(n, std::size_t{1} << 20));
    blocks_.push_back(std::move(block));
  }
  return *blocks_.back();
}

}  // namespace jsonio
