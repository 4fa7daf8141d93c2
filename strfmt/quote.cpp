/*
 * Produces Go-style quoted text. appendQuoted decodes the input one UTF-8 rune at a time and, for
 * each rune, copies it, writes a backslash escape, or writes a hex or Unicode escape. quote does
 * the same into a fresh string.
 */
#include <unicode/uchar.h>

#include "skelvane/strfmt/strfmt.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::strfmt {
namespace {

// Letters, marks, numbers, punctuation, symbols and the ASCII blank.
bool isPrint(int32_t cp) {
  // The ASCII blank is the only space counted as printable, so other separators such as the
  // no-break space are escaped.
  if (cp == ' ') return true;
  // ASCII control bytes and DEL are ruled out before the ICU category lookup.
  if (cp < 0x20 || cp == 0x7F) return false;
  constexpr uint32_t kPrintable = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(cp) & kPrintable) != 0;
}

}  // namespace

void appendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const utf8::Rune r = utf8::decode(s, i);
    const auto cp = static_cast<int32_t>(r.value);
    const std::size_t width = r.width;
    // Only the byte at i is shown as \xNN; i then moves on by the width that decode gave.
    if (!r.valid) {
      auto b = static_cast<unsigned char>(s[i]);
      out.append("\\x").push_back(utf8::kHexDigits[b >> 4]);
      out.push_back(utf8::kHexDigits[b & 0xF]);
    } else if (cp == '"' || cp == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (isPrint(cp)) {
      // Printable runes are copied as their original bytes, not re-encoded.
      out.append(s.substr(i, width));
    } else {
      switch (cp) {
        case '\a': out.append("\\a"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\v': out.append("\\v"); break;
        default:
          if (cp < ' ' || cp == 0x7F) {
            out.append("\\x").push_back(utf8::kHexDigits[cp >> 4]);
            out.push_back(utf8::kHexDigits[cp & 0xF]);
          } else {
            int digits = cp < 0x10000 ? 4 : 8;
            out.append(cp < 0x10000 ? "\\u" : "\\U");
            for (int d = digits - 1; d >= 0; --d) out.push_back(utf8::kHexDigits[(cp >> (4 * d)) & 0xF]);
          }
      }
    }
    i += width;
  }
  out.push_back('"');
}

std::string quote(std::string_view s) {
  std::string out;
  appendQuoted(out, s);
  return out;
}

}  // namespace skelvane::strfmt
