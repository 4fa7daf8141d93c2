// Decoding the content of a string: escapes, and repair of invalid UTF-8.
#include "jsonio/internal.h"
#include "jsontext/scan.h"
#include "utf8/utf8.h"

namespace jsonio::detail {
namespace {

// The four hexadecimal digits at p; the text is checked, but a pair's second
// half is looked for without knowing it is there, so stay inside `end`.
int Hex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    int d = utf8::hexValue(p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

template <class Scan>
void AppendUnquotedWith(std::string& out, std::string_view body, bool validUtf8) {
  const char* p = body.data();
  const char* end = p + body.size();
  out.reserve(out.size() + body.size());  // enough unless bytes need repair
  while (p < end) {
    const char* run = p;
    p = validUtf8 ? Scan::template plain<jsontext::kQuoteBackslash>(p, end)
                  : Scan::template plain<jsontext::kQuoteBackslash | jsontext::kControlHigh>(p, end);
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    if (*p != '\\') {
      std::size_t n = utf8::sequenceLength(p, end);
      if (n == 0) {
        utf8::append(out, utf8::kReplacement);
        ++p;
      } else {
        out.append(p, n);
        p += n;
      }
      continue;
    }
    if (end - p < 2) break;  // a checked string never ends in half an escape
    char e = p[1];
    p += 2;
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto cp = static_cast<std::uint32_t>(Hex4(p, end));
        p += 4;
        if (cp >= 0xD800 && cp < 0xE000) {
          // Only a high half followed at once by an escaped low half makes a pair.
          int low = end - p >= 6 && p[0] == '\\' && p[1] == 'u' ? Hex4(p + 2, end) : -1;
          if (cp < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
            p += 6;
          } else {
            cp = utf8::kReplacement;
          }
        }
        utf8::append(out, cp);
        break;
      }
      default: out += e; break;  // '"', '\\' and '/'
    }
  }
}

template void AppendUnquotedWith<jsontext::BlockScan>(std::string&, std::string_view, bool);
template void AppendUnquotedWith<jsontext::ByteScan>(std::string&, std::string_view, bool);

void appendUnquoted(std::string& out, std::string_view body, bool validUtf8) {
  AppendUnquotedWith<jsontext::BlockScan>(out, body, validUtf8);
}

}  // namespace jsonio::detail
