/*
 * Test helpers: compact JSON made by dropping the indented encoder's blanks and line feeds outside
 * strings, and the joined text of encoded pieces.
 */
#include "jsonio/testing/encoding.h"

namespace skelvane::jsonio::testing {

strfmt::MaybeError encodeCompact(std::string& out, const meta::Type* type, const void* ptr) {
  std::string indented;
  if (auto err = encodeIndented(indented, type, ptr)) return err;
  // Blanks stand inside strings too; line feeds only between tokens.
  bool inString = false;
  for (std::size_t i = 0; i < indented.size(); ++i) {
    const char c = indented[i];
    if (inString) {
      out += c;
      // A backslash's next byte is copied without being looked at, so an escaped quotation mark
      // does not end the string.
      if (c == '\\') {
        out += indented[++i];
      } else if (c == '"') {
        inString = false;
      }
    } else if (c != ' ' && c != '\n') {
      out += c;
      inString = c == '"';
    }
  }
  return std::nullopt;
}

std::string joined(const TextPieces& pieces) {
  std::string out;
  for (std::string_view p : pieces.pieces()) out += p;
  return out;
}

}  // namespace skelvane::jsonio::testing
