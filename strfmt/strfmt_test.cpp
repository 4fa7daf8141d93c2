/*
 * Checks strfmt against fixed expected strings: sprint spacing, the sprintf verbs and missing
 * arguments, Go quoting of escapes and invalid UTF-8, the case of errno texts, and how
 * catchOutOfMemory passes on a step's result or turns bad_alloc into the ENOMEM text.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "skelvane/strfmt/strfmt.h"

namespace skelvane::strfmt {
namespace {

TEST(sprint, BlankOnlyBetweenTwoNonTexts) {
  EXPECT_EQ(sprint({"a", "b"}), "ab");
  EXPECT_EQ(sprint({1, 2}), "1 2");
  EXPECT_EQ(sprint({"a", 1, 2, "b"}), "a1 2b");
  EXPECT_EQ(sprint({Error{"boom"}, Error{"bang"}}), "boom bang");
  // A bool counts as non-text, but it sits next to a text here, so no blank is added.
  EXPECT_EQ(sprint({true, "x"}), "truex");
}

TEST(sprintf, Verbs) {
  EXPECT_EQ(sprintf("%s and %v", {"a", 7}), "a and 7");
  EXPECT_EQ(sprintf("100%% %d", {-3}), "100% -3");
  EXPECT_EQ(sprintf("err: %v", {Error{"no such file or directory"}}), "err: no such file or directory");
  EXPECT_EQ(sprintf("%q for -%s", {"yes", "debug"}), "\"yes\" for -debug");
  // The second %s has no argument left, so its verb is reported in place.
  EXPECT_EQ(sprintf("%s %s", {"only"}), "only %!s(MISSING)");
  // A value that holds a per-cent sign is inserted as it is.
  EXPECT_EQ(sprintf("path: %s", {"a%sb"}), "path: a%sb");
}

TEST(Quote, GoEscapes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", R"("")"},
      {"Skelvane Results", R"("Skelvane Results")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      {"\xff", R"("\xff")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // encoded surrogate is invalid UTF-8
      {"h\xc3\xa9", "\"h\xc3\xa9\""},
      {"\xc2\xa0", R"("\u00a0")"},            // no-break space is not printable
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // language tag, a format character
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
  };
  // Each case checks the whole output, quotation marks included; the input is streamed after a
  // failure to show which case it was.
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.out) << c.in;
}

TEST(errnoText, LowerCase) {
  EXPECT_EQ(errnoText(ENOENT), "no such file or directory");
  EXPECT_EQ(errnoText(EISDIR), "is a directory");
  EXPECT_EQ(errnoText(EACCES), "permission denied");
}

// The three steps cover no error, the step's own error, and a bad_alloc thrown from inside the
// step.
TEST(catchOutOfMemory, GivesTheStepsErrorOrThatOfEnomem) {
  EXPECT_FALSE(catchOutOfMemory([] { return MaybeError{}; }));
  EXPECT_EQ(catchOutOfMemory([] { return MaybeError{Error{"bad"}}; })->message, "bad");
  auto err = catchOutOfMemory([]() -> MaybeError { throw std::bad_alloc(); });
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "cannot allocate memory");
}

}  // namespace
}  // namespace skelvane::strfmt
