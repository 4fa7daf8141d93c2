// Reading the escapes of a JSON string's content: shared by the unquoter and
// the writer that escapes such content again in the same pass. Internal to
// jsontext.
#pragma once

#include <string_view>

#include "skelvane/utf8/utf8.h"

namespace skelvane::jsontext::detail {

// The four hexadecimal digits at p; the body is checked, but a pair's second
// half is looked for without knowing it is there, so stay inside `end`.
inline int hex4(const char* p, const char* end) {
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
inline char32_t unicodeEscape(const char*& p, const char* end) {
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
inline char simpleEscape(char e) {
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
inline constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

}  // namespace skelvane::jsontext::detail
