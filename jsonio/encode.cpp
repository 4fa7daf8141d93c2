// Writing described values as JSON, indented by two blanks per level.
#include <charconv>
#include <cmath>

#include "skelvane/jsonio/jsonio.h"
#include "skelvane/jsontext/escaped.h"
#include "skelvane/jsontext/jsontext.h"

namespace skelvane::jsonio {
namespace {

using meta::FieldEntry;
using meta::Kind;
using meta::Type;

// A close upper guess of a value's encoded length, so that the output can be
// reserved once instead of growing (and being copied) step by step.
std::size_t estimateSize(const Type* t, const void* v, std::size_t depth, bool refer) {
  // Room per line: a comma, a line feed and two blanks per level.
  const std::size_t line = 2 * depth + 2;
  std::size_t scalar = 0;
  if (meta::visitScalar(t->kind, [&](auto type) {
        using T = typename decltype(type)::type;
        if constexpr (meta::isText<T>) {
          std::size_t n = static_cast<const T*>(v)->size();
          // The text plus its quotes, with a sixteenth more for escapes: 32 bytes give 36.
          scalar = n + n / 16 + 2;
        } else if constexpr (std::is_same_v<T, jsontext::RawString>) {
          std::size_t n = static_cast<const T*>(v)->body().size();
          scalar = n + n / 16 + 2;
        } else if constexpr (std::is_same_v<T, jsontext::EscapedText>) {
          const std::size_t n = static_cast<const T*>(v)->escaped().size();
          // A long text that will be noted as a reference is not copied into the output, so only
          // its quotes count.
          scalar = (refer && n >= TextPieces::kReferAtLeast ? 0 : n) + 2;
        } else {
          // A flat 24 bytes for numbers and the true and false literals.
          scalar = 24;
        }
      })) {
    // visitScalar returns true only for scalar kinds, which are done here.
    return scalar;
  }
  switch (t->kind) {
    case Kind::List:
    case Kind::Array: {
      // A list's length comes from its operations; an array's length is fixed in its type.
      std::size_t n = t->kind == Kind::List ? t->ops.size(v) : t->length;
      std::size_t total = 2 + line;
      for (std::size_t i = 0; i < n; ++i) {
        // ops.index takes a non-const pointer; the element is only read here.
        total += line + 1 + estimateSize(t->elem, t->ops.index(const_cast<void*>(v), i), depth + 1, refer);
      }
      return total;
    }
    case Kind::Pointer: {
      const void* target = t->ops.target(v);
      // A null reference takes the 4 bytes of "null"; a present one is sized as its target at the
      // same depth.
      return target == nullptr ? 4 : estimateSize(t->elem, target, depth, refer);
    }
    case Kind::Record: {
      std::size_t total = 2 + line;
      for (const FieldEntry& f : t->fields) {
        // quotedName already includes its quotes; the 3 covers the colon, the blank and the comma.
        total += line + f.quotedName.size() + 3 + estimateSize(f.type, f.at(const_cast<void*>(v)), depth + 1, refer);
      }
      return total;
    }
    case Kind::Map: {
      std::size_t total = 2 + line;
      t->ops.forEach(v, [&](std::string_view key, const void* value) {
        // Map keys are written quoted, so 5 covers two quotes, the colon, the blank and the comma.
        total += line + key.size() + 5 + estimateSize(t->elem, value, depth + 1, refer);
      });
      return total;
    }
    default:
      return 24;
  }
}

// Writes a described value into the caller's string and keeps the first error met.
class Encoder {
 public:
  // With `refs`, long escaped texts are noted there instead of copied.
  explicit Encoder(std::string& out, std::vector<TextPieces::Ref>* refs = nullptr) : out_(out), refs_(refs) {}

  strfmt::MaybeError run(const Type* t, const void* v) {
    // Output is appended to what out_ already holds, so a failure cuts back to this point and not
    // to empty.
    const std::size_t start = out_.size();
    // Reference entries are cut back on failure too, so none points past the cut output.
    const std::size_t refsStart = refs_ != nullptr ? refs_->size() : 0;
    out_.reserve(start + estimateSize(t, v, 0, refs_ != nullptr));
    if (!writeValue(t, v)) {
      out_.resize(start);  // nothing of a failed encoding stays
      if (refs_ != nullptr) refs_->resize(refsStart);
      return std::move(error_);
    }
    // The final line feed is written only after the whole value succeeded.
    out_ += '\n';
    return std::nullopt;
  }

 private:
  bool writeValue(const Type* t, const void* v) {
    // The containers first: a record's fields would otherwise each be looked
    // for in the whole table of scalars.
    switch (t->kind) {
      case Kind::List:
        // An absent list is written as null, while a present but empty one becomes [].
        if (t->ops.isNull(v)) {
          out_ += "null";
          return true;
        }
        return writeElements(t, v, t->ops.size(v));
      case Kind::Array: return writeElements(t, v, t->length);
      case Kind::Pointer: {
        const void* target = t->ops.target(v);
        if (target == nullptr) {
          out_ += "null";
          return true;
        }
        // A reference is written as its target, with no level of its own.
        return writeValue(t->elem, target);
      }
      case Kind::Map: return writeMap(t, v);
      case Kind::Record: return writeRecord(t, v);
      default: break;
    }
    bool ok = true;
    if (meta::visitScalar(t->kind, [&](auto type) {
          using T = typename decltype(type)::type;
          const T& value = *static_cast<const T*>(v);
          if constexpr (meta::isText<T>) {
            jsontext::appendString(out_, value);
          } else if constexpr (std::is_same_v<T, jsontext::RawString>) {
            out_ += '"';
            // The raw body is re-escaped as it is written, between quotes this encoder adds.
            jsontext::appendRequoted(out_, value.body());
            out_ += '"';
          } else if constexpr (std::is_same_v<T, jsontext::EscapedText>) {
            out_ += '"';
            // The note records the output offset right after the opening quote; pieces() splices
            // the text in there.
            if (refs_ != nullptr && value.escaped().size() >= TextPieces::kReferAtLeast) {
              refs_->push_back({out_.size(), value.escaped()});
            } else {
              out_ += value.escaped();
            }
            out_ += '"';
          } else if constexpr (std::is_same_v<T, bool>) {
            out_ += value ? "true" : "false";
          } else if constexpr (std::is_integral_v<T>) {
            jsontext::appendInteger(out_, value);
          } else if (!jsontext::appendFloat(out_, value)) {
            error_ = strfmt::Error{"json: unsupported value: " + std::string(jsontext::nonFiniteText(value))};
            ok = false;
          }
        })) {
      return ok;
    }
    // A kind that is neither a container nor a scalar cannot be written.
    error_ = strfmt::Error{"json: unsupported type: " + t->text};
    return false;
  }

  bool writeElements(const Type* t, const void* v, std::size_t n) {
    out_ += '[';
    ++depth_;
    for (std::size_t i = 0; i < n; ++i) {
      // No comma before the first element; each line is indented one level deeper than the
      // bracket.
      newLine(i > 0);
      // On failure this returns at once; run then discards the partial output.
      if (!writeValue(t->elem, t->ops.index(const_cast<void*>(v), i))) return false;
    }
    --depth_;
    // An empty list stays "[]" with no line break; [1,2] at depth 0 becomes "[", "  1,", "  2",
    // "]" on four lines.
    if (n > 0) newLine();
    out_ += ']';
    return true;
  }

  bool writeMap(const Type* t, const void* v) {
    out_ += '{';
    ++depth_;
    bool any = false;
    bool ok = true;
    t->ops.forEach(v, [&](std::string_view key, const void* value) {
      // forEach cannot be stopped, so after a failure the remaining entries are passed over.
      if (!ok) return;
      newLine(any);
      any = true;
      jsontext::appendString(out_, key);
      out_ += ": ";
      ok = writeValue(t->elem, value);
    });
    if (!ok) return false;
    --depth_;
    if (any) newLine();
    out_ += '}';
    return true;
  }

  bool writeRecord(const Type* t, const void* v) {
    out_ += '{';
    ++depth_;
    bool any = false;
    for (const FieldEntry& f : t->fields) {
      // Fields tagged "-" are never written, and omitEmpty fields are left out while empty.
      if (f.skipped) continue;
      const void* fv = f.at(const_cast<void*>(v));
      if (f.omitEmpty && meta::isEmptyValue(f.type, fv)) continue;
      newLine(any);
      any = true;
      out_ += f.quotedName;
      out_ += ": ";
      if (!writeValue(f.type, fv)) return false;
    }
    --depth_;
    if (any) newLine();
    out_ += '}';
    return true;
  }

  // A comma when `comma`, then a line feed and the indentation of the
  // current depth: one append while the depth is small.
  void newLine(bool comma = false) {
    const std::size_t n = 1 + 2 * depth_;
    // kBreak is a comma, a line feed and a run of blanks, and a slice of it gives the break in one
    // append. At depth 2, n is 5, and with a comma the slice is ",\n" plus four blanks.
    if (n <= kBreak.size() - 1) {
      out_.append(kBreak.data() + (comma ? 0 : 1), n + (comma ? 1 : 0));
      return;
    }
    // Deeper than kBreak covers, the break is written piece by piece.
    if (comma) out_ += ',';
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }
  static constexpr std::string_view kBreak = ",\n                                                              ";

  std::string& out_;
  std::vector<TextPieces::Ref>* refs_;
  std::size_t depth_ = 0;
  strfmt::MaybeError error_;
};

}  // namespace

strfmt::MaybeError encodeIndented(std::string& out, const meta::Type* type, const void* ptr) {
  return Encoder(out).run(type, ptr);
}

strfmt::MaybeError encodeIndented(TextPieces& out, const meta::Type* type, const void* ptr) {
  // The encoder writes into the pieces' text and notes long escaped texts in its refs.
  return Encoder(out.text_, &out.refs_).run(type, ptr);
}

// Alternates slices of the text with the noted texts, in the order the encoder noted them. Refs at
// offsets 5 and 9 give text[0,5), the first text, text[5,9), the second text and text[9,end).
std::vector<std::string_view> TextPieces::pieces() const {
  std::vector<std::string_view> out;
  // One slice before each noted text and one after the last.
  out.reserve(2 * refs_.size() + 1);
  const std::string_view text(text_);
  std::size_t from = 0;
  for (const Ref& r : refs_) {
    out.push_back(text.substr(from, r.at - from));
    out.push_back(r.text);
    // The noted text was never appended, so the next slice starts at the same offset.
    from = r.at;
  }
  out.push_back(text.substr(from));
  return out;
}

}  // namespace skelvane::jsonio
