// Writing a text as a JSON string; shared by every encoder, the log lines' included.
#include "jsonio/jsonio.h"
#include "jsonio/scan.h"

namespace jsonio {

void AppendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* p = s.data();
  const char* end = p + s.size();
  for (;;) {
    const char* run = p;
    p = detail::SkipPlain<detail::kQuoteBackslash | detail::kControlHigh | detail::kHtml>(p, end);
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:  // other control bytes, '<', '>' and '&'
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
          break;
      }
      ++p;
      continue;
    }
    std::size_t n = detail::Utf8SequenceLength(p, end);
    if (n == 0) {
      out += "\\ufffd";
      ++p;
      continue;
    }
    // U+2028 and U+2029 end lines in JavaScript.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(p[1]) == 0x80 &&
        (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
      out += static_cast<unsigned char>(p[2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(p, n);
    }
    p += n;
  }
  out += '"';
}

}  // namespace jsonio
