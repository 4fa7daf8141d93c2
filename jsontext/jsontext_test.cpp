#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "skelvane/jsonio/jsonio.h"
#include "skelvane/jsontext/escaped.h"
#include "skelvane/jsontext/jsontext.h"
#include "skelvane/jsontext/scan.h"

namespace skelvane {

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
    ASSERT_FALSE(jsonio::decode(c.out, back)) << c.out;
  }
}

// The content of a JSON string read and written again in one pass: what
// unquoting and then escaping write, byte for byte.
TEST(AppendRequoted, WritesWhatUnquotingAndEscapingWrite) {
  struct Case {
    std::string body, out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain / text ~\x7F", "plain / text ~\x7F"},
      {R"(\" \\ \/ \b \f \n \r \t)", R"(\" \\ / \u0008 \u000c \n \r \t)"},
      {R"(\u0000\u001F\u0022\u005c\u003C\u0026\u0041\u00e9\u2028\u2029)",
       R"(\u0000\u001f\"\\\u003c\u0026A)" "\xC3\xA9" R"(\u2028\u2029)"},
      {R"(\ud83d\ude00 \ud800 \udc00 \ud800\u0041 \ud800\n)",
       "\xF0\x9F\x98\x80 \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD" "A \xEF\xBF\xBD\\n"},
      {"<a>&", R"(\u003ca\u003e\u0026)"},
      // Invalid bytes are read as U+FFFD, which is written as it is.
      {"\xE2\x80\xA8 \xFF \xC3 \xED\xA0\x80", "\\u2028 \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string(20, 'a') + R"(\"<)" + std::string(20, 'b'), std::string(20, 'a') + R"(\"\u003c)" + std::string(20, 'b')},
  };
  for (const Case& c : cases) {
    std::string out = "pre";
    jsontext::appendRequoted(out, c.body);
    EXPECT_EQ(out, "pre" + c.out) << c.body;
    std::string text, twoPasses;
    jsontext::appendUnquoted(text, c.body);
    jsontext::appendEscaped(twoPasses, text);
    EXPECT_EQ(out, "pre" + twoPasses) << c.body;
  }
}

TEST(EscapedText, HoldsItsPiecesAsTheyAreWritten) {
  jsontext::EscapedText t("a\n");
  t.append(jsontext::RawString(R"(\u003c\"b\")")).append("\xFF");
  EXPECT_EQ(t.escaped(), R"(a\n\u003c\"b\"\ufffd)");
  EXPECT_EQ(t.text(), "a\n<\"b\"\xEF\xBF\xBD");
  EXPECT_EQ(jsontext::RawString(R"(x\ty)").text(), "x\ty");
  EXPECT_TRUE(jsontext::EscapedText().empty());
  EXPECT_TRUE(jsontext::RawString().empty());
}

// One byte of each class at each place of texts of every length up to past
// two blocks, in memory that ends with the text, so that a read past the end
// shows under AddressSanitizer.
template <unsigned S, unsigned Block>
void expectBlockScanFindsWhatBytesFind() {
  const unsigned char samples[] = {'"', '\\', 0x00, 0x1F, 0x20, 0x7F, 0x80, 0xC3, 0xFF, '<', '>', '&', 'a'};
  for (std::size_t n = 0; n <= 48; ++n) {
    auto text = std::make_unique<char[]>(n);
    for (std::size_t at = 0; at <= n; ++at) {
      for (unsigned char b : samples) {
        std::fill(text.get(), text.get() + n, 'x');
        if (at < n) text[at] = static_cast<char>(b);
        for (std::size_t from = 0; from <= n; ++from) {
          const char* end = text.get() + n;
          ASSERT_EQ((jsontext::skipPlain<S, Block>(text.get() + from, end)),
                    jsontext::skipPlainScalar<S>(text.get() + from, end))
              << "stops " << S << ", block " << Block << ", length " << n << ", byte " << int{b} << " at " << at << ", from " << from;
        }
      }
    }
  }
}

TEST(ScanTest, BlockScanFindsWhatBytesFind) {
  expectBlockScanFindsWhatBytesFind<jsontext::kQuoteBackslash, 16>();
  expectBlockScanFindsWhatBytesFind<jsontext::kQuoteBackslash, 32>();
  expectBlockScanFindsWhatBytesFind<jsontext::kQuoteBackslash | jsontext::kControl, 32>();
  expectBlockScanFindsWhatBytesFind<jsontext::kQuoteBackslash | jsontext::kControlHigh, 16>();
  expectBlockScanFindsWhatBytesFind<jsontext::kQuoteBackslash | jsontext::kControlHigh, 32>();
  expectBlockScanFindsWhatBytesFind<jsontext::kQuoteBackslash | jsontext::kControlHigh | jsontext::kHtml, 16>();
}

// Runs of blanks of every length up to past two words, after and before
// the other white space, ended by each kind of byte or by the end of memory.
TEST(ScanTest, SkipSpaceFindsWhatBytesFind) {
  const char enders[] = {' ', '\n', '\t', '\r', 'x', '\0', '\x0B', '\xA0'};
  for (std::size_t blanks = 0; blanks <= 20; ++blanks) {
    for (const char* lead : {"", "\n", "\r\n", "\t"}) {
      for (char ender : enders) {
        const std::string text = std::string(lead) + std::string(blanks, ' ') + ender + "\n  ";
        for (std::size_t n = 0; n <= text.size(); ++n) {
          auto copy = std::make_unique<char[]>(n);
          std::copy_n(text.data(), n, copy.get());
          for (std::size_t from = 0; from <= n; ++from) {
            const char* end = copy.get() + n;
            ASSERT_EQ(jsontext::skipSpace(copy.get() + from, end), jsontext::skipSpaceScalar(copy.get() + from, end))
                << "blanks " << blanks << ", ender " << int{ender} << ", length " << n << ", from " << from;
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace skelvane
