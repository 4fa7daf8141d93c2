// Byte-level scanning shared by the syntax check, the decoder and the string
// writer. Internal to jsonio.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jsonio::detail {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  return p;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Which bytes end a run of plain string content in SkipPlain.
enum Stops : unsigned {
  kQuoteBackslash = 1,  // '"' and '\\'
  kControlHigh = 2,     // below 0x20, and 0x80 and above
  kHtml = 4,            // '<', '>' and '&'
};

namespace scan_table {
constexpr std::array<std::uint8_t, 256> Make() {
  std::array<std::uint8_t, 256> t{};
  t['"'] = t['\\'] = kQuoteBackslash;
  for (int c = 0; c < 0x20; ++c) t[c] = kControlHigh;
  for (int c = 0x80; c < 0x100; ++c) t[c] = kControlHigh;
  t['<'] = t['>'] = t['&'] = kHtml;
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kStopClass = Make();
}  // namespace scan_table

// The first byte in [p, end) of one of the classes in `S`, or `end`.
// Sixteen bytes at a time where SSE2 is there: strings are most of a report.
template <unsigned S>
inline const char* SkipPlain(const char* p, const char* end) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    if constexpr ((S & kQuoteBackslash) != 0) {
      hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    }
    if constexpr ((S & kControlHigh) != 0) {
      // Compared as signed bytes, 0x80..0xFF are negative and so below 0x20 too.
      hit = _mm_or_si128(hit, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
    }
    if constexpr ((S & kHtml) != 0) {
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    }
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && (scan_table::kStopClass[static_cast<unsigned char>(*p)] & S) == 0) ++p;
  return p;
}

// The length of the valid UTF-8 sequence at p (p < end, *p >= 0x80), or 0
// when the byte does not start one: overlong forms, surrogates, code points
// above U+10FFFF and cut sequences are not valid.
inline std::size_t Utf8SequenceLength(const char* p, const char* end) {
  auto byte = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  std::size_t avail = static_cast<std::size_t>(end - p);
  auto cont = [&](std::size_t i, unsigned lo, unsigned hi) { return i < avail && byte(i) >= lo && byte(i) <= hi; };
  unsigned c = byte(0);
  if (c >= 0xC2 && c <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
    unsigned hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned lo = c == 0xF0 ? 0x90 : 0x80;
    unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The value of a hexadecimal digit, or -1.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace jsonio::detail
