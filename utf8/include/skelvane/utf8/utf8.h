// The one UTF-8 decoder and encoder of the system, and the hexadecimal digits
// that escapes are written with. Every reader of text that must tell valid
// UTF-8 from invalid bytes uses these, so all of them agree on what is valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skelvane::utf8 {

// What a byte that starts no valid sequence stands for.
inline constexpr char32_t kReplacement = 0xFFFD;

// Lower-case hexadecimal digits by value.
inline constexpr char kHexDigits[] = "0123456789abcdef";

// The value of a hexadecimal digit of either case, or -1.
constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the valid sequence that starts at p (p < end, *p >= 0x80),
// or 0 when none does: overlong forms, surrogates, code points above
// U+10FFFF and sequences cut off by `end` are not valid.
inline std::size_t sequenceLength(const char* p, const char* end) {
  auto byte = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto avail = static_cast<std::size_t>(end - p);
  auto cont = [&](std::size_t i, unsigned lo, unsigned hi) { return i < avail && byte(i) >= lo && byte(i) <= hi; };
  const unsigned c = byte(0);
  if (c >= 0xC2 && c <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// One decoded character: its code point and how many bytes it took. A byte
// that starts no valid sequence decodes as U+FFFD of width 1, not valid.
struct Rune {
  char32_t value;
  std::size_t width;
  bool valid;
};

inline Rune decode(const char* p, const char* end) {
  const auto lead = static_cast<unsigned char>(*p);
  if (lead < 0x80) return {lead, 1, true};
  const std::size_t n = sequenceLength(p, end);
  if (n == 0) return {kReplacement, 1, false};
  char32_t cp = lead & (0x7Fu >> n);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(p[k]) & 0x3Fu);
  return {cp, n, true};
}

// The character at s[i], which must be inside s.
inline Rune decode(std::string_view s, std::size_t i) { return decode(s.data() + i, s.data() + s.size()); }

// Calls f(rune) for each character of s in order.
template <class F>
void forEachRune(std::string_view s, F&& f) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    const Rune r = decode(p, end);
    f(r);
    p += r.width;
  }
}

// Appends the UTF-8 form of a code point (at most U+10FFFF).
inline void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    const char b[] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 2);
  } else if (cp < 0x10000) {
    const char b[] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 3);
  } else {
    const char b[] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                      static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 4);
  }
}

}  // namespace skelvane::utf8
