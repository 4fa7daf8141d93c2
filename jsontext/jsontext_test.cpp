#include <gtest/gtest.h>

#include "jsonio/jsonio.h"
#include "jsontext/jsontext.h"

namespace {

TEST(AppendString, EscapesAsTheHostWrites) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain / text ~\x7F", "\"plain / text ~\x7F\""},
      {"q\"b\\", R"("q\"b\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0\x01\b\f\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"<a href=\"x\">&</a>", R"("\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e")"},
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xAA", "\"\\u2028|\\u2029|\xE2\x80\xAA\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"a\xFF" "b", R"("a\ufffdb")"},
      {"\xE2\x82", R"("\ufffd\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      // Long runs go through the block scan; specials at and after a block edge.
      {std::string(15, 'a') + "<" + std::string(16, 'b') + "\n" + std::string(20, 'c'),
       "\"" + std::string(15, 'a') + "\\u003c" + std::string(16, 'b') + "\\n" + std::string(20, 'c') + "\""},
  };
  for (const Case& c : cases) {
    std::string out = "pre";
    jsontext::appendString(out, c.in);
    EXPECT_EQ(out, "pre" + c.out) << c.in;
    std::string back;
    ASSERT_FALSE(jsonio::Decode(c.out, back)) << c.out;
  }
}

}  // namespace
