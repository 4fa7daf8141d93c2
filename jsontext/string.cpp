// Writing a text as a JSON string, and the content of a JSON string as
// another one.
#include "skelvane/jsontext/jsontext.h"
#include "skelvane/jsontext/string_loops.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::jsontext {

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
  const char escape[] = {'\\', 'u', '0', '0', utf8::kHexDigits[c >> 4], utf8::kHexDigits[c & 0xF]};
  out.append(escape, sizeof escape);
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

// The program's string loops find stop bytes a block at a time.
template void appendEscapedWith<BlockScan>(std::string&, std::string_view);
template void appendRequotedWith<BlockScan>(std::string&, std::string_view);
template void appendStringWith<BlockScan>(std::string&, std::string_view);

void appendString(std::string& out, std::string_view s) { appendStringWith<BlockScan>(out, s); }

void appendEscaped(std::string& out, std::string_view s) { appendEscapedWith<BlockScan>(out, s); }

void appendRequoted(std::string& out, std::string_view body) { appendRequotedWith<BlockScan>(out, body); }

}  // namespace skelvane::jsontext
