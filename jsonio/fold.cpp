// Key matching without regard to letter case: Unicode simple case folding
// code point by code point, as the host's reader matches keys.
#include <unicode/uchar.h>

#include "jsonio/internal.h"
#include "jsonio/scan.h"

namespace jsonio::detail {
namespace {

// The code point at s[i], advancing i; U+FFFD for a byte that starts no valid sequence.
UChar32 NextRune(std::string_view s, std::size_t& i) {
  auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t n = Utf8SequenceLength(s.data() + i, s.data() + s.size());
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  auto cp = static_cast<UChar32>(lead & (0x7F >> n));
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  // ASCII on both sides folds by letter case alone.
  while (i < a.size() && i < b.size() && static_cast<unsigned char>(a[i]) < 0x80 &&
         static_cast<unsigned char>(b[i]) < 0x80) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    ++i;
  }
  std::size_t j = i;
  while (i < a.size() && j < b.size()) {
    if (u_foldCase(NextRune(a, i), U_FOLD_CASE_DEFAULT) != u_foldCase(NextRune(b, j), U_FOLD_CASE_DEFAULT)) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

}  // namespace jsonio::detail
