// Byte-level scanning of JSON text, shared by the syntax check, the decoder
// and the string writer: white space, digits, and runs of plain string content.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skelvane::jsontext {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Which bytes end a run of plain string content in skipPlain.
enum Stops : unsigned {
  kQuoteBackslash = 1,  // '"' and '\\'
  kControl = 2,         // below 0x20
  kHigh = 8,            // 0x80 and above
  kControlHigh = kControl | kHigh,
  kHtml = 4,            // '<', '>' and '&'
};

namespace scan_table {
constexpr std::array<std::uint8_t, 256> make() {
  std::array<std::uint8_t, 256> t{};
  t['"'] = t['\\'] = kQuoteBackslash;
  for (int c = 0; c < 0x20; ++c) t[c] = kControl;
  for (int c = 0x80; c < 0x100; ++c) t[c] = kHigh;
  t['<'] = t['>'] = t['&'] = kHtml;
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kStopClass = make();
}  // namespace scan_table

// The first byte in [p, end) of one of the classes in `S`, or `end`, looked
// at one byte at a time: the reference the block scans must agree with.
template <unsigned S>
inline const char* skipPlainScalar(const char* p, const char* end) {
  while (p < end && (scan_table::kStopClass[static_cast<unsigned char>(*p)] & S) == 0) ++p;
  return p;
}

// Eight bytes in one 64-bit word, for the last bytes of a run: fewer than a
// block, and every string has them.
namespace swar {
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of x below `limit` (at most 0x80). Only the lowest
// is sure: a borrow may mark bytes above it too, so only ever take the lowest.
constexpr std::uint64_t below(std::uint64_t x, unsigned limit) { return (x - kOnes * limit) & ~x & kHighs; }
constexpr std::uint64_t equal(std::uint64_t x, unsigned char c) { return below(x ^ (kOnes * c), 1); }

// The stop bytes of a word, as the high bit of each: the lowest is the first stop.
template <unsigned S>
constexpr std::uint64_t stops8(std::uint64_t x) {
  std::uint64_t hit = 0;
  if constexpr ((S & kQuoteBackslash) != 0) hit |= equal(x, '"') | equal(x, '\\');
  if constexpr ((S & kControl) != 0) hit |= below(x, 0x20);
  if constexpr ((S & kHigh) != 0) hit |= x & kHighs;
  if constexpr ((S & kHtml) != 0) hit |= equal(x, '<') | equal(x, '>') | equal(x, '&');
  return hit;
}

template <class T>
inline std::uint64_t load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// skipPlain for fewer than 16 bytes, in two words that may overlap: the
// bytes they share were plain in the first one, so the second one's lowest
// stop is the first.
template <unsigned S>
inline const char* skipPlainShort(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto n = end - p;
    if (n >= 8) {
      if (const std::uint64_t m = stops8<S>(load<std::uint64_t>(p))) return p + __builtin_ctzll(m) / 8;
      const char* q = end - 8;
      if (const std::uint64_t m = stops8<S>(load<std::uint64_t>(q))) return q + __builtin_ctzll(m) / 8;
      return end;
    }
    if (n >= 4) {
      const char* q = end - 4;
      const std::uint64_t x = load<std::uint32_t>(p) | load<std::uint32_t>(q) << 32;
      if (const std::uint64_t m = stops8<S>(x)) {
        const int k = __builtin_ctzll(m) / 8;
        return k < 4 ? p + k : q + (k - 4);
      }
      return end;
    }
  }
  return skipPlainScalar<S>(p, end);
}
}  // namespace swar

#if defined(__SSE2__)
namespace block {

// The stop bytes of a 16-byte block as a bit mask, bit i for byte i.
template <unsigned S>
inline unsigned stops16(__m128i v) {
  __m128i hit = _mm_setzero_si128();
  if constexpr ((S & kQuoteBackslash) != 0) {
    hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  }
  if constexpr ((S & kControlHigh) == kControlHigh) {
    // Compared as signed bytes, 0x80..0xFF are negative and so below 0x20 too.
    hit = _mm_or_si128(hit, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
  } else if constexpr ((S & kControl) != 0) {
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
  } else if constexpr ((S & kHigh) != 0) {
    hit = _mm_or_si128(hit, _mm_cmplt_epi8(v, _mm_setzero_si128()));
  }
  if constexpr ((S & kHtml) != 0) {
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace block
#endif

// The first byte in [p, end) of one of the classes in `S`, or `end`.
// Sixteen bytes at a time where SSE2 is there: strings are most of a report.
// With `Block` 32, two such blocks a step, for a parser's scan of a whole
// text: the loop then ends in its first step for most strings, and that exit
// is mispredicted less often. A single short string scans faster with 16.
template <unsigned S, unsigned Block = 16>
inline const char* skipPlain(const char* p, const char* end) {
  static_assert(Block == 16 || Block == 32);
#if defined(__SSE2__)
  if constexpr (Block == 32) {
    while (end - p >= 32) {
      const unsigned mask = block::stops16<S>(block::load16(p)) | block::stops16<S>(block::load16(p + 16)) << 16;
      if (mask != 0) return p + __builtin_ctz(mask);
      p += 32;
    }
  }
  while (end - p >= 16) {
    unsigned mask = block::stops16<S>(block::load16(p));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  return swar::skipPlainShort<S>(p, end);
}

// The first byte in [p, end) that is not white space, or `end`, looked at
// one byte at a time: the reference skipSpace must agree with.
inline const char* skipSpaceScalar(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  return p;
}

// As skipSpaceScalar, with runs of blanks (the indentation of a pretty-printed
// text) taken eight at a time. Gaps are short, a blank or a line feed and an
// indentation: a block compare per gap measured slower than byte by byte.
inline const char* skipSpace(const char* p, const char* end) {
  while (p < end) {
    const char c = *p;
    if (static_cast<unsigned char>(c) > ' ') return p;  // most gaps are empty or end here
    if constexpr (std::endian::native == std::endian::little) {
      if (c == ' ' && end - p >= 8) {
        // The first byte is a blank, so the run ends at least one byte on.
        const std::uint64_t other = swar::load<std::uint64_t>(p) ^ (swar::kOnes * ' ');
        p += other == 0 ? 8 : __builtin_ctzll(other) / 8;
        continue;
      }
    }
    if (!isSpace(c)) return p;
    ++p;
  }
  return p;
}

// How the string scanners of the syntax check, the unquoting and the escaper
// find stop bytes, and the reader white space: BlockScan in use, ByteScan as
// the reference that tests compare it with.
struct BlockScan {
  template <unsigned S, unsigned Block = 16>
  static const char* plain(const char* p, const char* end) {
    return skipPlain<S, Block>(p, end);
  }
  static const char* space(const char* p, const char* end) { return skipSpace(p, end); }
};
struct ByteScan {
  template <unsigned S, unsigned Block = 16>
  static const char* plain(const char* p, const char* end) {
    return skipPlainScalar<S>(p, end);
  }
  static const char* space(const char* p, const char* end) { return skipSpaceScalar(p, end); }
};

}  // namespace skelvane::jsontext
