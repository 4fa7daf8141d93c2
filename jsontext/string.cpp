// Writing a text as a JSON string, and the content of a JSON string as
// another one.
#include "jsontext/escapes.h"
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

namespace {

// The one escaping loop: copies `in` as appendEscaped writes it. With `Body`,
// `in` is the content of a JSON string, whose escapes are read on the way and
// whose invalid bytes read as U+FFFD (written as it is); without, it is a
// text. Most escapes and all valid UTF-8 but two characters are written as
// they were read: they stay in the run that is copied whole.
template <class Scan, bool Body>
void escapeRuns(std::string& out, std::string_view in) {
  const char* p = in.data();
  const char* end = p + in.size();
  const char* run = p;
  for (;;) {
    p = Scan::template plain<kQuoteBackslash | kControlHigh | kHtml>(p, end);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (Body && c == '\\') {
      if (end - p < 2) {  // a checked body never ends in half an escape
        end = p;
        break;
      }
      const char e = p[1];
      if (e == '"' || e == '\\' || e == 'n' || e == 'r' || e == 't') {
        p += 2;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p - run));
      p += 2;
      if (e == 'u') {
        const char32_t cp = detail::unicodeEscape(p, end);
        if (cp < 0x80) {
          appendEscapedAscii(out, static_cast<char>(cp));
        } else if (cp == 0x2028 || cp == 0x2029) {
          out += cp == 0x2028 ? "\\u2028" : "\\u2029";
        } else {
          utf8::append(out, cp);
        }
      } else {  // '/', b and f
        appendEscapedAscii(out, detail::simpleEscape(e));
      }
    } else if (c >= 0x80) {
      const std::size_t n = utf8::sequenceLength(p, end);
      if (n != 0 && !isLineSeparator(p, n)) {
        p += n;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p - run));
      if (n == 0) {
        out += Body ? detail::kReplacementBytes : "\\ufffd";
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

}  // namespace

template <class Scan>
void appendEscapedWith(std::string& out, std::string_view s) {
  escapeRuns<Scan, false>(out, s);
}

template <class Scan>
void appendRequotedWith(std::string& out, std::string_view body) {
  if (out.capacity() - out.size() < body.size()) out.reserve(out.size() + body.size());
  escapeRuns<Scan, true>(out, body);
}

template <class Scan>
void appendStringWith(std::string& out, std::string_view s) {
  out += '"';
  appendEscapedWith<Scan>(out, s);
  out += '"';
}

template void appendEscapedWith<BlockScan>(std::string&, std::string_view);
template void appendEscapedWith<ByteScan>(std::string&, std::string_view);
template void appendRequotedWith<BlockScan>(std::string&, std::string_view);
template void appendRequotedWith<ByteScan>(std::string&, std::string_view);
template void appendStringWith<BlockScan>(std::string&, std::string_view);
template void appendStringWith<ByteScan>(std::string&, std::string_view);

void appendString(std::string& out, std::string_view s) { appendStringWith<BlockScan>(out, s); }

void appendEscaped(std::string& out, std::string_view s) { appendEscapedWith<BlockScan>(out, s); }

void appendRequoted(std::string& out, std::string_view body) { appendRequotedWith<BlockScan>(out, body); }

}  // namespace jsontext
