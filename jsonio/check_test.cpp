/*
 * Runs the syntax check and the decoder against a table of conformance texts and against
 * hand-picked inputs. loadSuite reads a verdict per file from expected.tsv, and each test compares
 * jsonio::check or jsonio::decode with that verdict. The error tests compare whole messages,
 * including byte offsets, so a change in wording or position counting breaks them. The depth tests
 * build nesting far past kMaxDepth to show the limit holds without recursion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "skelvane/jsonio/jsonio.h"

namespace skelvane {

namespace {

// Reads the file in binary mode so its bytes, line ends included, reach the checker unchanged.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One conformance case: its file name under test_parsing, whether it must be accepted, and its
// full text.
struct SuiteCase {
  std::string file;
  bool accept = false;
  std::string text;
};

// The JSONTestSuite parsing cases with the verdicts the host's reader gives.
std::vector<SuiteCase> loadSuite() {
  // Without this variable no case loads, so the count check in the first test fails as well.
  const char* source = std::getenv("SKELVANE_SOURCE_DIR");
  if (source == nullptr) {
    ADD_FAILURE() << "SKELVANE_SOURCE_DIR is not set (ctest sets it)";
    return {};
  }
  std::filesystem::path dir = std::filesystem::path(source) / "jsonio" / "testdata" / "jsontestsuite";
  std::ifstream tsv(dir / "expected.tsv");
  if (!tsv) ADD_FAILURE() << "cannot read " << (dir / "expected.tsv");
  std::vector<SuiteCase> cases;
  for (std::string line; std::getline(tsv, line);) {
    // Blank lines and lines starting with '#' are comments in the table.
    if (line.empty() || line[0] == '#') continue;
    auto tab = line.find('\t');
    // A line with no tab gets an empty verdict, and the whole line is then taken as the file name,
    // so it is reported as bad below.
    std::string verdict = tab == std::string::npos ? "" : line.substr(tab + 1);
    std::filesystem::path path = dir / "test_parsing" / line.substr(0, tab);
    // A row counts only if its verdict is exactly "accept" or "reject" and its file exists;
    // anything else is a failure, not a silent skip.
    if ((verdict != "accept" && verdict != "reject") || !std::filesystem::exists(path)) {
      ADD_FAILURE() << "bad line in expected.tsv: " << line;
      continue;
    }
    cases.push_back({line.substr(0, tab), verdict == "accept", readAll(path)});
  }
  return cases;
}

TEST(CheckTest, AgreesWithConformanceSuite) {
  std::vector<SuiteCase> cases = loadSuite();
  // The count guards against rows lost to a malformed table or a wrong directory.
  EXPECT_EQ(cases.size(), 318U);
  for (const SuiteCase& c : cases) {
    strfmt::MaybeError err = jsonio::check(c.text);
    // Accepted means no error; the error message is added to the failure output to show why a case
    // was refused.
    EXPECT_EQ(!err.has_value(), c.accept) << c.file << (err ? ": " + err->message : "");
  }
}

struct Part {
  std::string S;
  meta::List<double> B;
};

// Gives the decoder a string, a list of integers and a reference to a record holding a list of
// doubles, so many of the texts hit a type mismatch somewhere.
struct AnyShape {
  std::string S;
  meta::List<std::int64_t> L;
  std::shared_ptr<Part> P;
};

}  // namespace

// Empty JSON names make the program field names the keys.
SKELVANE_RECORD(Part, "main", "Part",
                SKELVANE_FIELD(S, ""),
                SKELVANE_FIELD(B, ""));
SKELVANE_RECORD(AnyShape, "main", "AnyShape",
                SKELVANE_FIELD(S, ""),
                SKELVANE_FIELD(L, ""),
                SKELVANE_FIELD(P, ""));

namespace {

// Decoding must stay inside the text whatever it holds: each case is read
// from a buffer of exactly its size, so that the sanitizer sees any overrun.
template <class T>
void decodeEveryCase(const std::vector<SuiteCase>& cases) {
  for (const SuiteCase& c : cases) {
    // A heap buffer of exactly the text's size, with no terminator after it, so reading one byte
    // past the end is an overrun the sanitizer reports.
    auto exact = std::make_unique<char[]>(c.text.size());
    std::copy(c.text.begin(), c.text.end(), exact.get());
    // Value-initialized, so each case starts from a zero value.
    T value{};
    strfmt::MaybeError err = jsonio::decode(std::string_view(exact.get(), c.text.size()), value);
    if (c.accept) {
      if (err) {
        // An accepted text may still fail to fit T, but only with a type-mismatch message; rfind
        // with position 0 tests for the prefix.
        EXPECT_EQ(err->message.rfind("json: cannot unmarshal ", 0), 0U) << c.file << ": " << err->message;
      }
    } else {
      // Every rejected text must fail to decode, whatever the target type.
      EXPECT_TRUE(err) << c.file;
    }
  }
}

TEST(CheckTest, DecodingStaysInsideEveryConformanceCase) {
  std::vector<SuiteCase> cases = loadSuite();
  // Five targets reach different paths: record, string, number, list of strings and nested lists
  // of records.
  decodeEveryCase<AnyShape>(cases);
  decodeEveryCase<std::string>(cases);
  decodeEveryCase<double>(cases);
  decodeEveryCase<meta::List<std::string>>(cases);
  decodeEveryCase<meta::List<meta::List<AnyShape>>>(cases);
}

// Offsets count bytes from the start of the text: in "{} {}" the second '{' is at 3. Truncated
// input reports no offset.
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
    strfmt::MaybeError err = jsonio::check(c.text);
    // ASSERT stops the loop at the first text that wrongly passes, since there is no message to
    // compare.
    ASSERT_TRUE(err.has_value()) << c.text;
    EXPECT_EQ(err->message, c.message) << c.text;
  }
}

TEST(CheckTest, AcceptsWhatTheHostAccepts) {
  // Unpaired surrogate escapes and stray bytes inside strings pass the syntax check; only the
  // decoder repairs them.
  for (std::string text : {"\"\x7f\"", "\"\xff\xfe\"", "\"\\ud800\"", "\"\\udc00\\ud800\"", " 0 ", "-0.0e-0",
                           "{\"a\":[{},[],\"\",null,true,false,1E+2]}"}) {
    EXPECT_FALSE(jsonio::check(text).has_value()) << text;
  }
}

// `depth` levels: the innermost is `empty`, each outer one `open` ... `close`.
std::string nested(int depth, std::string_view open, std::string_view empty, std::string_view close) {
  // depth counts levels with empty as one of them: nested(3, "[", "[]", "]") gives "[[[]]]", with
  // two opens, the empty level and two closes.
  std::string s;
  for (int i = 1; i < depth; ++i) s += open;
  s += empty;
  for (int i = 1; i < depth; ++i) s += close;
  return s;
}

std::string arrays(int depth) { return nested(depth, "[", "[]", "]"); }

TEST(CheckTest, NestingIsBoundedWithoutRecursion) {
  // Exactly kMaxDepth levels pass, for arrays and for objects; one more fails.
  EXPECT_FALSE(jsonio::check(arrays(jsonio::kMaxDepth)));
  EXPECT_FALSE(jsonio::check(nested(jsonio::kMaxDepth, "{\"a\":", "{}", "}")));
  EXPECT_TRUE(jsonio::check(nested(jsonio::kMaxDepth + 1, "{\"a\":", "{}", "}")));
  strfmt::MaybeError err = jsonio::check(arrays(jsonio::kMaxDepth + 1));
  ASSERT_TRUE(err);
  // arrays(10001) puts the 10001st '[' at offset 10000, the first position past the limit.
  EXPECT_EQ(err->message, "exceeded max depth of 10000 at offset 10000");
  // Far deeper than any stack would take by recursion.
  err = jsonio::check(arrays(100000));
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "exceeded max depth of 10000 at offset 10000");
  // Unclosed brackets must fail too, with no closing part needed to reach the limit.
  err = jsonio::check(std::string(100000, '['));
  ASSERT_TRUE(err);
}

}  // namespace

}  // namespace skelvane
