/*
 * Tests the UTF-8 helpers by feeding fixed byte strings to decode and checking value, width and
 * validity, then checking that what append writes, decode reads back. forEachRune is checked on a
 * string mixing valid and broken sequences, and hexValue on digits of both cases.
 */
#include <gtest/gtest.h>

#include "skelvane/utf8/utf8.h"

namespace skelvane {

namespace {

// Every invalid case expects width 1, since decode gives up on the lead byte alone so the next
// read starts at the following byte.
TEST(Decode, ValidAndInvalidSequences) {
  struct Case {
    std::string in;
    char32_t value;
    std::size_t width;
    bool valid;
  } cases[] = {
      {"a", 'a', 1, true},
      {"\x7F", 0x7F, 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xC0\x80", utf8::kReplacement, 1, false},          // overlong
      {"\xE0\x80\x80", utf8::kReplacement, 1, false},      // overlong
      {"\xED\xA0\x80", utf8::kReplacement, 1, false},      // surrogate
      {"\xF4\x90\x80\x80", utf8::kReplacement, 1, false},  // above U+10FFFF
      {"\xE2\x82", utf8::kReplacement, 1, false},          // cut short
      {"\x80", utf8::kReplacement, 1, false},              // lone continuation
      {"\xFF", utf8::kReplacement, 1, false},
  };
  for (const Case& c : cases) {
    const utf8::Rune r = utf8::decode(c.in, 0);
    EXPECT_EQ(r.value, c.value) << c.in;
    EXPECT_EQ(r.width, c.width) << c.in;
    EXPECT_EQ(r.valid, c.valid) << c.in;
  }
}

TEST(Append, EncodesWhatDecodeReads) {
  // These are the edges between encoding lengths: 0x7F and 0x80 split one- and two-byte forms,
  // 0x7FF and 0x800 two and three, 0x10000 starts four bytes.
  for (char32_t cp : {0x0U, 0x7FU, 0x80U, 0x7FFU, 0x800U, 0xFFFDU, 0x10000U, 0x10FFFFU}) {
    std::string s;
    utf8::append(s, cp);
    const utf8::Rune r = utf8::decode(s, 0);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.value, cp);
    EXPECT_EQ(r.width, s.size());
  }
}

TEST(ForEachRune, ReplacesEachInvalidByte) {
  std::u32string seen;
  // E2 needs two continuations but meets C3, so it becomes U+FFFD; the lone 82 is a second U+FFFD;
  // C3 A9 then decodes as U+00E9.
  utf8::forEachRune("a\xE2\x82\xC3\xA9", [&](const utf8::Rune& r) { seen += r.value; });
  EXPECT_EQ(seen, U"a\uFFFD\uFFFD\u00E9");
}

TEST(HexValue, BothCases) {
  EXPECT_EQ(utf8::hexValue('0'), 0);
  EXPECT_EQ(utf8::hexValue('a'), 10);
  EXPECT_EQ(utf8::hexValue('F'), 15);
  EXPECT_EQ(utf8::hexValue('g'), -1);
  EXPECT_EQ(utf8::kHexDigits[11], 'b');
}

}  // namespace

}  // namespace skelvane
