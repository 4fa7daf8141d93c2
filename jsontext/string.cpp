// Writing a text as a JSON string.
#include "jsontext/jsontext.h"
#include "jsontext/scan.h"
#include "utf8/utf8.h"

namespace jsontext {

template <class Scan>
void appendStringWith(std::string& out, std::string_view s) {
  out += '"';
  const char* p = s.data();
  const char* end = p + s.size();
  for (;;) {
    const char* run = p;
    p = Scan::template plain<kQuoteBackslash | kControlHigh | kHtml>(p, end);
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
          out += utf8::kHexDigits[c >> 4];
          out += utf8::kHexDigits[c & 0xF];
          break;
      }
      ++p;
      continue;
    }
    std::size_t n = utf8::sequenceLength(p, end);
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

template void appendStringWith<BlockScan>(std::string&, std::string_view);
template void appendStringWith<ByteScan>(std::string&, std::string_view);

void appendString(std::string& out, std::string_view s) { appendStringWith<BlockScan>(out, s); }

}  // namespace jsontext
