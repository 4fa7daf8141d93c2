#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jsonio/jsonio.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The JSONTestSuite parsing cases with the verdicts the host's reader gives.
TEST(CheckTest, AgreesWithConformanceSuite) {
  const char* source = std::getenv("SKELVANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "SKELVANE_SOURCE_DIR is not set (ctest sets it)";
  std::filesystem::path dir = std::filesystem::path(source) / ".." / "shared" / "testdata" / "jsontestsuite";
  std::ifstream tsv(dir / "expected.tsv");
  ASSERT_TRUE(tsv) << "cannot read " << (dir / "expected.tsv");
  int cases = 0;
  for (std::string line; std::getline(tsv, line);) {
    if (line.empty() || line[0] == '#') continue;
    auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string file = line.substr(0, tab);
    std::string expected = line.substr(tab + 1);
    ASSERT_TRUE(expected == "accept" || expected == "reject") << line;
    std::filesystem::path path = dir / "test_parsing" / file;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    strfmt::MaybeError err = jsonio::Check(ReadAll(path));
    EXPECT_EQ(!err.has_value(), expected == "accept") << file << (err ? ": " + err->message : "");
    ++cases;
  }
  EXPECT_EQ(cases, 318);
}

TEST(CheckTest, ErrorsSayWhatWasFoundAndWhere) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "unexpected end of JSON input"},
      {" \t\r\n", "unexpected end of JSON input"},
      {"[1, 2", "unexpected end of JSON input"},
      {"\"abc", "unexpected end of JSON input"},
      {"tru", "unexpected end of JSON input"},
      {"1e+", "unexpected end of JSON input"},
      {"{} {}", "invalid character '{' after top-level value at offset 3"},
      {"01", "invalid character '1' after top-level value at offset 1"},
      {"\xEF\xBB\xBF{}", "invalid character 'ï' looking for beginning of value at offset 0"},
      {"[1,]", "invalid character ']' looking for beginning of value at offset 3"},
      {"{,}", "invalid character ',' looking for beginning of object key string at offset 1"},
      {"{\"a\":1,}", "invalid character '}' looking for beginning of object key string at offset 7"},
      {"{\"a\" 1}", "invalid character '1' after object key at offset 5"},
      {"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair at offset 7"},
      {"[1 2]", "invalid character '2' after array element at offset 3"},
      {"trux", "invalid character 'x' in literal true (expecting 'e') at offset 3"},
      {"nul'", "invalid character '\\'' in literal null (expecting 'l') at offset 3"},
      {"\"a\nb\"", "invalid character '\\n' in string literal at offset 2"},
      {std::string("\"\x01\"", 3), "invalid character '\\x01' in string literal at offset 1"},
      {"\"\\x\"", "invalid character 'x' in string escape code at offset 2"},
      {"\"\\u12G4\"", "invalid character 'G' in \\u hexadecimal character escape at offset 5"},
      {"-x", "invalid character 'x' in numeric literal at offset 1"},
      {"1.x", "invalid character 'x' after decimal point in numeric literal at offset 2"},
      {"1ex", "invalid character 'x' in exponent of numeric literal at offset 2"},
  };
  for (const Case& c : cases) {
    strfmt::MaybeError err = jsonio::Check(c.text);
    ASSERT_TRUE(err.has_value()) << c.text;
    EXPECT_EQ(err->message, c.message) << c.text;
  }
}

TEST(CheckTest, AcceptsWhatTheHostAccepts) {
  for (std::string text : {"\"\x7f\"", "\"\xff\xfe\"", "\"\\ud800\"", "\"\\udc00\\ud800\"", " 0 ", "-0.0e-0",
                           "{\"a\":[{},[],\"\",null,true,false,1E+2]}"}) {
    EXPECT_FALSE(jsonio::Check(text).has_value()) << text;
  }
}

// `depth` levels: the innermost is `empty`, each outer one `open` ... `close`.
std::string Nested(int depth, std::string_view open, std::string_view empty, std::string_view close) {
  std::string s;
  for (int i = 1; i < depth; ++i) s += open;
  s += empty;
  for (int i = 1; i < depth; ++i) s += close;
  return s;
}

std::string Arrays(int depth) { return Nested(depth, "[", "[]", "]"); }

TEST(CheckTest, NestingIsBoundedWithoutRecursion) {
  EXPECT_FALSE(jsonio::Check(Arrays(jsonio::kMaxDepth)));
  EXPECT_FALSE(jsonio::Check(Nested(jsonio::kMaxDepth, "{\"a\":", "{}", "}")));
  EXPECT_TRUE(jsonio::Check(Nested(jsonio::kMaxDepth + 1, "{\"a\":", "{}", "}")));
  strfmt::MaybeError err = jsonio::Check(Arrays(jsonio::kMaxDepth + 1));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "exceeded max depth of 10000 at offset 10000");
  // Far deeper than any stack would take by recursion.
  err = jsonio::Check(Arrays(100000));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "exceeded max depth of 10000 at offset 10000");
  err = jsonio::Check(std::string(100000, '['));
  ASSERT_TRUE(err);
}

}  // namespace
