// Reading the content of a JSON string: escapes decoded, invalid UTF-8
// repaired; alone, or escaped again for writing in the same pass.
#include "jsontext/jsontext.h"
#include "jsontext/scan.h"
#include "utf8/utf8.h"

namespace jsontext {
namespace {

// The four hexadecimal digits at p; the body is checked, but a pair's second
// half is looked for without knowing it is there, so stay inside `end`.
int hex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = utf8::hexValue(p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The code point of the \u escape whose digits start at p, moving p past
// them and past a second escape that makes a pair with it. A surrogate that
// is not half of a pair reads as U+FFFD.
char32_t unicodeEscape(const char*& p, const char* end) {
  auto cp = static_cast<char32_t>(hex4(p, end));
  p += 4;
  if (cp < 0xD800 || cp >= 0xE000) return cp;
  // Only a high half followed at once by an escaped low half makes a pair.
  const int low = end - p >= 6 && p[0] == '\\' && p[1] == 'u' ? hex4(p + 2, end) : -1;
  if (cp < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
    p += 6;
    return 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
  }
  return utf8::kReplacement;
}

// The character of the one-letter escape `e`: '"', '\\', '/', b, f, n, r, t.
char simpleEscape(char e) {
  switch (e) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return e;
  }
}

// The replacement character's bytes, which a repaired byte reads as and is
// written as.
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

}  // namespace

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

template <class Scan>
void appendRequotedWith(std::string& out, std::string_view body) {
  const char* p = body.data();
  const char* end = p + body.size();
  out.reserve(out.size() + body.size());
  // Most escapes and all valid UTF-8 but two characters are written as they
  // were read: they stay in the run that is copied whole.
  const char* run = p;
  for (;;) {
    p = Scan::template plain<kQuoteBackslash | kControlHigh | kHtml>(p, end);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\\') {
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
        const char32_t cp = unicodeEscape(p, end);
        if (cp < 0x80) {
          appendEscapedAscii(out, static_cast<char>(cp));
        } else if (cp == 0x2028 || cp == 0x2029) {
          out += cp == 0x2028 ? "\\u2028" : "\\u2029";
        } else {
          utf8::append(out, cp);
        }
      } else {  // '/', b and f
        appendEscapedAscii(out, simpleEscape(e));
      }
    } else if (c >= 0x80) {
      const std::size_t n = utf8::sequenceLength(p, end);
      if (n != 0 && !isLineSeparator(p, n)) {
        p += n;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p - run));
      if (n == 0) {
        out += kReplacementBytes;  // read as U+FFFD, which is written as it is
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

template void appendUnquotedWith<BlockScan>(std::string&, std::string_view, bool);
template void appendUnquotedWith<ByteScan>(std::string&, std::string_view, bool);
template void appendRequotedWith<BlockScan>(std::string&, std::string_view);
template void appendRequotedWith<ByteScan>(std::string&, std::string_view);

void appendUnquoted(std::string& out, std::string_view body, bool validUtf8) {
  appendUnquotedWith<BlockScan>(out, body, validUtf8);
}

void appendRequoted(std::string& out, std::string_view body) { appendRequotedWith<BlockScan>(out, body); }

}  // namespace jsontext
