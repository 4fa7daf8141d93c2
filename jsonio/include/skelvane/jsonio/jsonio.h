// JSON reading into and writing from any described value (see meta/).
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "skelvane/meta/meta.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::jsonio {

// The deepest nesting of arrays and objects accepted, the top value counting as one.
inline constexpr int kMaxDepth = 10000;

// Checks that `text` is exactly one JSON value surrounded only by blanks,
// tabs, line feeds and carriage returns.
strfmt::MaybeError check(std::string_view text);

// Reads `text` into the value at `ptr`, described by `type`. The whole text is
// checked first; on a syntax error nothing is stored. A value of the wrong JSON
// type does not stop the read: the rest is still stored, and the first such
// error in text order is returned at the end. Keys match a field's JSON name
// exactly, else under Unicode simple case folding; null leaves a value as it
// was, but makes a list absent and a reference refer to nothing. Maps are not
// read: an object for a map field is reported like a type error.
strfmt::MaybeError decode(std::string_view text, const meta::Type* type, void* ptr);

template <class T>
strfmt::MaybeError decode(std::string_view text, T& out) {
  return decode(text, meta::typeOf<T>(), &out);
}

// Storage for the texts that a decode into text views had to unescape. Views
// stay valid while the store lives; the store never moves what it holds.
class TextStore {
 public:
  // Room for at least `n` more bytes appended to the returned string.
  std::string& reserve(std::size_t n);

 private:
  std::vector<std::unique_ptr<std::string>> blocks_;
};

// As Decode, for values with text-view fields (std::string_view): a view
// refers into `text` where the string needs no unescaping, else into
// `store`. Both must outlive the views.
strfmt::MaybeError decodeViews(std::string_view text, const meta::Type* type, void* ptr, TextStore& store);

template <class T>
strfmt::MaybeError decodeViews(std::string_view text, T& out, TextStore& store) {
  return decodeViews(text, meta::typeOf<T>(), &out, store);
}

// Appends the value as JSON indented by two blanks per level, followed by one line feed.
// On an error (a NaN or infinite number, a function) nothing is appended.
strfmt::MaybeError encodeIndented(std::string& out, const meta::Type* type, const void* ptr);

// An encoded text in pieces: its short parts in one buffer, and each long
// text kept escaped for writing (jsontext::EscapedText) referred to where the
// value holds it instead of copied. The pieces stay valid while the value
// and this object live unchanged.
class TextPieces {
 public:
  // Escaped texts of at least this many bytes are referred to.
  static constexpr std::size_t kReferAtLeast = 256;

  // The pieces in order; together they are the text.
  std::vector<std::string_view> pieces() const;

  // A text referred to: where in the buffer it stands, and what stands there.
  struct Ref {
    std::size_t at;
    std::string_view text;
  };

 private:
  friend strfmt::MaybeError encodeIndented(TextPieces& out, const meta::Type* type, const void* ptr);
  std::string text_;
  std::vector<Ref> refs_;
};

// encodeIndented into pieces: a large text whose long escaped texts are
// written from where they are held, never copied.
strfmt::MaybeError encodeIndented(TextPieces& out, const meta::Type* type, const void* ptr);

template <class T>
strfmt::MaybeError encodeIndented(std::string& out, const T& v) {
  return encodeIndented(out, meta::typeOf<T>(), &v);
}

}  // namespace skelvane::jsonio
