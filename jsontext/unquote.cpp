// Reading the content of a JSON string: escapes decoded, invalid UTF-8
// repaired.
#include "jsontext/escapes.h"
#include "jsontext/jsontext.h"
#include "jsontext/scan.h"
#include "utf8/utf8.h"

namespace jsontext {

using detail::kReplacementBytes;
using detail::simpleEscape;
using detail::unicodeEscape;

template <class Scan>
void appendUnquotedWith(std::string& out, std::string_view body, bool validUtf8) {
  const char* p = body.data();
  const char* end = p + body.size();
  out.reserve(out.size() + body.size());  // enough unless bytes need repair
  while (p < end) {
    const char* run = p;
    p = validUtf8 ? Scan::template plain<kQuoteBackslash>(p, end)
                  : Scan::template plain<kQuoteBackslash | kControlHigh>(p, end);
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    if (*p != '\\') {
      const std::size_t n = utf8::sequenceLength(p, end);
      if (n == 0) {
        out += kReplacementBytes;
        ++p;
      } else {
        out.append(p, n);
        p += n;
      }
      continue;
    }
    if (end - p < 2) break;  // a checked body never ends in half an escape
    const char e = p[1];
    p += 2;
    if (e == 'u') {
      utf8::append(out, unicodeEscape(p, end));
    } else {
      out += simpleEscape(e);
    }
  }
}

template void appendUnquotedWith<BlockScan>(std::string&, std::string_view, bool);
template void appendUnquotedWith<ByteScan>(std::string&, std::string_view, bool);

void appendUnquoted(std::string& out, std::string_view body, bool validUtf8) {
  appendUnquotedWith<BlockScan>(out, body, validUtf8);
}

}  // namespace jsontext
