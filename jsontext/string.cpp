// Writing a text as a JSON string.
#include "jsontext/jsontext.h"
#include "jsontext/scan.h"
#include "utf8/utf8.h"

namespace jsontext {

void appendEscapedAscii(std::string& out, char ch) {
  const auto c = static_cast<unsigned char>(ch);
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '<': case '>': case '&': break;
    default:
      if (c >= 0x20) {
        out += ch;
        return;
      }
      break;
  }
  // Other control bytes, '<', '>' and '&'.
  out += "\\u00";
  out += utf8::kHexDigits[c >> 4];
  out += utf8::kHexDigits[c & 0xF];
}

bool isLineSeparator(const char* p, std::size_t n) {
  return n == 3 && p[0] == '\xE2' && p[1] == '\x80' && (p[2] == '\xA8' || p[2] == '\xA9');
}

void appendEscapedSequence(std::string& out, std::string_view seq) {
  // U+2028 and U+2029 end lines in JavaScript.
  if (isLineSeparator(seq.data(), seq.size())) {
    out += seq[2] == '\xA8' ? "\\u2028" : "\\u2029";
  } else {
    out += seq;
  }
}

template <class Scan>
void appendEscapedWith(std::string& out, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  // Valid UTF-8 but two characters is written as it is: it stays in the run
  // that is copied whole.
  const char* run = p;
  for (;;) {
    p = Scan::template plain<kQuoteBackslash | kControlHigh | kHtml>(p, end);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      const std::size_t n = utf8::sequenceLength(p, end);
      if (n != 0 && !isLineSeparator(p, n)) {
        p += n;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p - run));
      if (n == 0) {
        out += "\\ufffd";
        ++p;
      } else {
        appendEscapedSequence(out, std::string_view(p, n));
        p += n;
      }
    } else {
      out.append(run, static_cast<std::size_t>(p - run));
      appendEscapedAscii(out, static_cast<char>(c));
      ++p;
    }
    run = p;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

template <class Scan>
void appendStringWith(std::string& out, std::string_view s) {
  out += '"';
  appendEscapedWith<Scan>(out, s);
  out += '"';
}

template void appendEscapedWith<BlockScan>(std::string&, std::string_view);
template void appendEscapedWith<ByteScan>(std::string&, std::string_view);
template void appendStringWith<BlockScan>(std::string&, std::string_view);
template void appendStringWith<ByteScan>(std::string&, std::string_view);

void appendString(std::string& out, std::string_view s) { appendStringWith<BlockScan>(out, s); }

void appendEscaped(std::string& out, std::string_view s) { appendEscapedWith<BlockScan>(out, s); }

}  // namespace jsontext
