// Texts kept in the escaped form of a JSON string's content, so that a text
// that only passes through (read from one JSON text, written into another)
// is neither unescaped nor escaped again on its way: the reflective codec
// reads and writes these as JSON strings (type text "string"), moving their
// bytes as they stand.
#pragma once

#include <string>
#include <string_view>

namespace skelvane::jsontext {

// The content of a JSON string as it stands in some JSON text: the bytes
// between its quotation marks, escapes and all, as the syntax check passes
// them. A view: that text must outlive it. Its text is what appendUnquoted
// reads from it; it is empty exactly when the content is.
class RawString {
 public:
  constexpr RawString() = default;
  constexpr RawString(std::string_view body) : body_(body) {}
  constexpr RawString(const char* body) : body_(body) {}

  std::string_view body() const { return body_; }
  bool empty() const { return body_.empty(); }
  std::string text() const;

  bool operator==(const RawString&) const = default;

 private:
  std::string_view body_;
};

// A text held as appendEscaped writes it, built by appending pieces that are
// escaped as they are appended: a text built once and written once (a
// review comment) is escaped once, while it is built. Each piece is escaped
// on its own: one UTF-8 sequence split between two pieces would be two
// invalid bytes.
class EscapedText {
 public:
  EscapedText() = default;
  explicit EscapedText(std::string_view text) { append(text); }

  EscapedText& append(std::string_view text);
  EscapedText& append(const char* text) { return append(std::string_view(text)); }
  // The text that a JSON string's content stands for, escaped again in the
  // same pass.
  EscapedText& append(RawString s);
  // Another escaped text, as it stands: a fixed piece escaped once serves
  // every text it is appended to.
  EscapedText& append(const EscapedText& other) {
    escaped_ += other.escaped_;
    return *this;
  }
  void reserve(std::size_t n) { escaped_.reserve(n); }
  void clear() { escaped_.clear(); }

  // The escaped form, as it stands between the quotation marks when written.
  std::string_view escaped() const { return escaped_; }
  // The text as it reads back: each byte that was not valid UTF-8 as U+FFFD.
  std::string text() const;
  bool empty() const { return escaped_.empty(); }

  bool operator==(const EscapedText&) const = default;

 private:
  std::string escaped_;
};

}  // namespace skelvane::jsontext
