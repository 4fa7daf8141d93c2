// Key matching without regard to letter case: Unicode simple case folding
// code point by code point, as the host's reader matches keys.
#include <unicode/uchar.h>

#include "skelvane/jsonio/internal.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::jsonio::detail {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  // ASCII on both sides folds by letter case alone.
  while (i < a.size() && i < b.size() && static_cast<unsigned char>(a[i]) < 0x80 &&
         static_cast<unsigned char>(b[i]) < 0x80) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    ++i;
  }
  std::size_t j = i;
  while (i < a.size() && j < b.size()) {
    const utf8::Rune ra = utf8::decode(a, i);
    const utf8::Rune rb = utf8::decode(b, j);
    if (u_foldCase(static_cast<UChar32>(ra.value), U_FOLD_CASE_DEFAULT) !=
        u_foldCase(static_cast<UChar32>(rb.value), U_FOLD_CASE_DEFAULT)) {
      return false;
    }
    i += ra.width;
    j += rb.width;
  }
  return i == a.size() && j == b.size();
}

}  // namespace skelvane::jsonio::detail
