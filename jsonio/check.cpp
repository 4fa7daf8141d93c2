// The syntax check: one pass over the text without recursion, so that deep
// nesting ends in an error rather than a stack overflow.
#include <limits>

#include "jsonio/internal.h"
#include "jsonio/jsonio.h"
#include "jsontext/scan.h"
#include "utf8/utf8.h"

namespace jsonio {
namespace detail {
namespace {

// A byte as the error texts show it: 'x', '\n', '\x01', 'ÿ'.
std::string charText(unsigned char c) {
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

constexpr std::uint32_t kObjectMark = std::numeric_limits<std::uint32_t>::max();

template <bool Record, class Scan>
class Checker {
 public:
  Checker(std::string_view text, ScanInfo* info)
      : begin_(text.data()), end_(text.data() + text.size()), info_(info) {}

  strfmt::MaybeError run() {
    const char* p = jsontext::skipSpace(begin_, end_);
    while (p != nullptr) {
      if (wantValue_) {
        p = takeValue(p);
        continue;
      }
      p = jsontext::skipSpace(p, end_);
      if (open_.empty()) {
        if (p != end_) fail(p, "after top-level value");
        break;
      }
      p = afterElement(p);
    }
    return std::move(error_);
  }

 private:
  // At the end of one element inside the innermost open container: takes its
  // separator (and the next key) or the closing bracket.
  const char* afterElement(const char* p) {
    if (p == end_) return fail(p, "");
    std::uint32_t top = open_.back();
    if (top == kObjectMark) {
      if (*p == '}') return close(p);
      if (*p != ',') return fail(p, "after object key:value pair");
      return takeMember(jsontext::skipSpace(p + 1, end_));
    }
    if (*p == ']') return close(p);
    if (*p != ',') return fail(p, "after array element");
    if constexpr (Record) ++info_->arrayLengths[top];
    wantValue_ = true;
    return jsontext::skipSpace(p + 1, end_);
  }

  const char* close(const char* p) {
    open_.pop_back();
    return p + 1;
  }

  // Takes a value at p. Of a container only the opening is taken, with its
  // first key; its elements follow in Run's loop, never by recursion.
  const char* takeValue(const char* p) {
    if (p == end_) return fail(p, "");
    wantValue_ = false;
    switch (*p) {
      case '{': {
        if (!open(p, kObjectMark)) return nullptr;
        p = jsontext::skipSpace(p + 1, end_);
        if (p != end_ && *p == '}') return close(p);
        return takeMember(p);
      }
      case '[': {
        std::uint32_t slot = 0;
        if constexpr (Record) {
          slot = static_cast<std::uint32_t>(info_->arrayLengths.size());
          info_->arrayLengths.push_back(0);
        }
        if (!open(p, slot)) return nullptr;
        p = jsontext::skipSpace(p + 1, end_);
        if (p != end_ && *p == ']') return close(p);
        if constexpr (Record) info_->arrayLengths[slot] = 1;
        wantValue_ = true;
        return p;
      }
      case '"': return takeString(p);
      case 't': return takeLiteral(p, "true");
      case 'f': return takeLiteral(p, "false");
      case 'n': return takeLiteral(p, "null");
      default:
        if (*p == '-' || jsontext::isDigit(*p)) return takeNumber(p);
        return fail(p, "looking for beginning of value");
    }
  }

  // An object member from its key to the start of its value.
  const char* takeMember(const char* p) {
    if (p == end_) return fail(p, "");
    if (*p != '"') return fail(p, "looking for beginning of object key string");
    p = takeString(p);
    if (p == nullptr) return nullptr;
    p = jsontext::skipSpace(p, end_);
    if (p == end_) return fail(p, "");
    if (*p != ':') return fail(p, "after object key");
    wantValue_ = true;
    return jsontext::skipSpace(p + 1, end_);
  }

  bool open(const char* p, std::uint32_t mark) {
    if (open_.size() >= static_cast<std::size_t>(kMaxDepth)) {
      error_ = strfmt::Error{"exceeded max depth of " + std::to_string(kMaxDepth) + " at offset " +
                             std::to_string(p - begin_)};
      return false;
    }
    open_.push_back(mark);
    return true;
  }

  // Inlined into Member and Value: most strings are short, and the call
  // measured as a good part of their cost.
  [[gnu::always_inline]] const char* takeString(const char* p) {
    ++p;
    for (;;) {
      p = Scan::template plain<kStops, 32>(p, end_);
      if (p == end_) return fail(p, "");
      auto c = static_cast<unsigned char>(*p);
      if (c == '"') return p + 1;
      if (c == '\\') {
        ++p;
        if (p == end_) return fail(p, "");
        switch (*p) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            ++p;
            break;
          case 'u':
            ++p;
            for (int i = 0; i < 4; ++i, ++p) {
              if (p == end_) return fail(p, "");
              if (utf8::hexValue(*p) < 0) return fail(p, "in \\u hexadecimal character escape");
            }
            break;
          default:
            return fail(p, "in string escape code");
        }
      } else if (c < 0x20) {
        return fail(p, "in string literal");
      } else if constexpr (Record) {
        std::size_t n = utf8::sequenceLength(p, end_);
        if (n == 0) {
          info_->validUtf8 = false;
          n = 1;
        }
        p += n;
      } else {
        ++p;
      }
    }
  }

  const char* takeNumber(const char* p) {
    if (*p == '-') {
      ++p;
      if (p == end_) return fail(p, "");
    }
    if (*p == '0') {
      ++p;
    } else if (jsontext::isDigit(*p)) {
      while (p < end_ && jsontext::isDigit(*p)) ++p;
    } else {
      return fail(p, "in numeric literal");
    }
    if (p < end_ && *p == '.') {
      ++p;
      if (p == end_) return fail(p, "");
      if (!jsontext::isDigit(*p)) return fail(p, "after decimal point in numeric literal");
      while (p < end_ && jsontext::isDigit(*p)) ++p;
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end_ && (*p == '+' || *p == '-')) ++p;
      if (p == end_) return fail(p, "");
      if (!jsontext::isDigit(*p)) return fail(p, "in exponent of numeric literal");
      while (p < end_ && jsontext::isDigit(*p)) ++p;
    }
    return p;
  }

  const char* takeLiteral(const char* p, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i, ++p) {
      if (p == end_) return fail(p, "");
      if (*p != word[i]) {
        return fail(p, "in literal " + std::string(word) + " (expecting " +
                           charText(static_cast<unsigned char>(word[i])) + ")");
      }
    }
    return p;
  }

  // Records the error at p (the end of the text: the input stopped early)
  // and gives nullptr.
  const char* fail(const char* p, const std::string& context) {
    if (p == end_) {
      error_ = strfmt::Error{"unexpected end of JSON input"};
    } else {
      error_ = strfmt::Error{"invalid character " + charText(static_cast<unsigned char>(*p)) + " " + context +
                             " at offset " + std::to_string(p - begin_)};
    }
    return nullptr;
  }

  // Strings stop at bytes of 0x80 and above only where their UTF-8 is recorded.
  static constexpr unsigned kStops =
      Record ? jsontext::kQuoteBackslash | jsontext::kControlHigh : jsontext::kQuoteBackslash | jsontext::kControl;

  const char* begin_;
  const char* end_;
  ScanInfo* info_;
  // One entry per open container: kObjectMark, or an array's slot in arrayLengths.
  std::vector<std::uint32_t> open_;
  bool wantValue_ = true;  // the next thing in the text is a value
  strfmt::MaybeError error_;
};

}  // namespace

template <class Scan>
strfmt::MaybeError CheckTextWith(std::string_view text, ScanInfo* info) {
  if (info != nullptr) return Checker<true, Scan>(text, info).run();
  return Checker<false, Scan>(text, nullptr).run();
}

template strfmt::MaybeError CheckTextWith<jsontext::BlockScan>(std::string_view, ScanInfo*);
template strfmt::MaybeError CheckTextWith<jsontext::ByteScan>(std::string_view, ScanInfo*);

strfmt::MaybeError checkText(std::string_view text, ScanInfo* info) {
  return CheckTextWith<jsontext::BlockScan>(text, info);
}

}  // namespace detail

strfmt::MaybeError check(std::string_view text) { return detail::checkText(text, nullptr); }

}  // namespace jsonio
