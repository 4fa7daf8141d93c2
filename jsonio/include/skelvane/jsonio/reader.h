// The validating cursor that the syntax check and the decoder share: every
// byte it passes is checked, so one pass over a text both checks and decodes
// it. The first syntax error sets the error text and throws SyntaxStop, which
// whoever started the read catches. Internal to jsonio.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "skelvane/jsonio/jsonio.h"
#include "skelvane/jsontext/scan.h"
#include "skelvane/strfmt/strfmt.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::jsonio::detail {

// Thrown once the syntax error's text is set.
struct SyntaxStop {};

// A string's bytes between its quotation marks. `plain` tells that they are
// its text as they stand: no escape and, where UTF-8 was looked at, no byte
// that is not valid UTF-8.
struct StringBody {
  std::string_view bytes;
  bool plain = true;
};

// `Scan` finds stop bytes in strings: jsontext::BlockScan, or ByteScan, the
// reference that tests compare it with.
template <class Scan>
class Reader {
 public:
  explicit Reader(std::string_view text) : begin_(text.data()), p_(begin_), end_(begin_ + text.size()) {}

  // The error that SyntaxStop stands for.
  strfmt::Error takeSyntaxError() { return std::move(syntaxError_); }

  // The whole text as one value with only white space around it.
  void checkWhole() {
    skipSpace();
    skipValue();
    skipSpace();
    endOfText();
  }

 protected:
  void skipSpace() { p_ = Scan::space(p_, end_); }

  // The byte at p_, which must be there.
  char next() {
    if (p_ == end_) [[unlikely]] fail(p_, "");
    return *p_;
  }

  // After the top-level value and the white space behind it.
  void endOfText() {
    if (p_ != end_) fail(p_, "after top-level value");
  }

  // At a '[' or '{': one level deeper, within the depth limit.
  void open() {
    if (depth_ >= kMaxDepth) [[unlikely]] {
      syntaxError_ = strfmt::Error{"exceeded max depth of " + std::to_string(kMaxDepth) + " at offset " +
                                   std::to_string(p_ - begin_)};
      throw SyntaxStop{};
    }
    ++depth_;
    ++p_;
  }

  // At a ']' or '}'.
  void close() {
    --depth_;
    ++p_;
  }

  // Just inside a container, past white space: false when it closes at once
  // with `close` ('}' or ']').
  bool first(char close) {
    if (next() == close) {
      this->close();
      return false;
    }
    return true;
  }

  // Past an object member's value or an array element: true when another one
  // follows, p_ then at it.
  bool nextMember() { return another('}', "after object key:value pair"); }
  bool nextElement() { return another(']', "after array element"); }

  // At a member's key, which must be a string.
  void expectKey() {
    if (next() != '"') fail(p_, "looking for beginning of object key string");
  }

  // Past a key: the colon and the white space up to the value.
  void takeColon() {
    skipSpace();
    if (next() != ':') fail(p_, "after object key");
    ++p_;
    skipSpace();
  }

  // The string at p_; afterwards p_ is past its closing quotation mark. With
  // `Utf8` its bytes of 0x80 and above are looked at too, so that `plain`
  // also tells valid UTF-8.
  template <bool Utf8>
  StringBody takeString() {
    constexpr unsigned kStops = jsontext::kQuoteBackslash | (Utf8 ? jsontext::kControlHigh : jsontext::kControl);
    const char* start = ++p_;
    bool plain = true;
    for (;;) {
      p_ = Scan::template plain<kStops, 32>(p_, end_);
      if (p_ == end_) [[unlikely]] fail(p_, "");
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c == '\\') {
        plain = false;
        takeEscape();
      } else if (c < 0x20) {
        fail(p_, "in string literal");
      } else if constexpr (Utf8) {
        std::size_t n = utf8::sequenceLength(p_, end_);
        if (n == 0) {
          plain = false;
          n = 1;
        }
        p_ += n;
      }
    }
    StringBody body{{start, static_cast<std::size_t>(p_ - start)}, plain};
    ++p_;
    return body;
  }

  // A number's literal, checked.
  std::string_view takeNumber() {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    if (next() == '0') {
      ++p_;
    } else if (jsontext::isDigit(*p_)) {
      skipDigits();
    } else {
      fail(p_, "in numeric literal");
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!jsontext::isDigit(next())) fail(p_, "after decimal point in numeric literal");
      skipDigits();
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!jsontext::isDigit(next())) fail(p_, "in exponent of numeric literal");
      skipDigits();
    }
    return {start, static_cast<std::size_t>(p_ - start)};
  }

  void takeLiteral(std::string_view word) {
    for (char w : word) {
      if (next() != w) fail(p_, "in literal " + std::string(word) + " (expecting " + charText(w) + ")");
      ++p_;
    }
  }

  // Checks one value of any kind and steps over it, without recursion.
  void skipValue() {
    const std::size_t outer = skipping_.size();
    for (;;) {
      if (enterOrSkip()) continue;  // p_ at the first value inside
      // Past a value: close what it ends, up to the next value.
      for (;;) {
        if (skipping_.size() == outer) return;
        if (skipping_.back() == '{') {
          if (!nextMember()) {
            skipping_.pop_back();
            continue;
          }
          expectKey();
          takeString<false>();
          takeColon();
        } else if (!nextElement()) {
          skipping_.pop_back();
          continue;
        }
        break;
      }
    }
  }

  // Records the error at p (the end of the text: the input stopped early) and
  // throws.
  [[noreturn, gnu::cold, gnu::noinline]] void fail(const char* p, const std::string& context) {
    if (p == end_) {
      syntaxError_ = strfmt::Error{"unexpected end of JSON input"};
    } else {
      syntaxError_ = strfmt::Error{"invalid character " + charText(*p) + " " + context + " at offset " +
                                   std::to_string(p - begin_)};
    }
    throw SyntaxStop{};
  }

  const char* const begin_;
  const char* p_;
  const char* const end_;

 private:
  // Takes a whole value and gives false, or enters a non-empty container up
  // to its first value and gives true.
  bool enterOrSkip() {
    const char c = next();
    switch (c) {
      case '{':
        open();
        skipSpace();
        if (!first('}')) return false;
        skipping_.push_back('{');
        expectKey();
        takeString<false>();
        takeColon();
        return true;
      case '[':
        open();
        skipSpace();
        if (!first(']')) return false;
        skipping_.push_back('[');
        return true;
      case '"': takeString<false>(); return false;
      case 't': takeLiteral("true"); return false;
      case 'f': takeLiteral("false"); return false;
      case 'n': takeLiteral("null"); return false;
      default:
        if (c == '-' || jsontext::isDigit(c)) {
          takeNumber();
          return false;
        }
        fail(p_, "looking for beginning of value");
    }
  }

  void takeEscape() {
    ++p_;
    switch (next()) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        ++p_;
        return;
      case 'u':
        ++p_;
        for (int i = 0; i < 4; ++i, ++p_) {
          if (utf8::hexValue(next()) < 0) fail(p_, "in \\u hexadecimal character escape");
        }
        return;
      default:
        fail(p_, "in string escape code");
    }
  }

  bool another(char close, const char* context) {
    skipSpace();
    const char c = next();
    if (c == close) {
      this->close();
      return false;
    }
    if (c != ',') fail(p_, context);
    ++p_;
    skipSpace();
    return true;
  }

  void skipDigits() {
    while (p_ != end_ && jsontext::isDigit(*p_)) ++p_;
  }

  // A byte as the error texts show it: 'x', '\n', '\x01', 'ÿ'.
  static std::string charText(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\'') return "'\\''";
    if (c == '"') return "'\"'";
    std::string rune;
    utf8::append(rune, c);
    std::string q = strfmt::quote(rune);
    std::string out(1, '\'');
    out.append(q, 1, q.size() - 2);
    out.push_back('\'');
    return out;
  }

  int depth_ = 0;
  std::vector<char> skipping_;  // the containers skipValue is inside: '{' or '['
  strfmt::Error syntaxError_;
};

// The syntax check: the reader's walk over one value, storing nothing.
template <class Scan>
strfmt::MaybeError checkWith(std::string_view text) {
  Reader<Scan> reader(text);
  try {
    reader.checkWhole();
  } catch (const SyntaxStop&) {
    return reader.takeSyntaxError();
  }
  return std::nullopt;
}

}  // namespace skelvane::jsonio::detail
