/*
 * Tests how FormatSkelvaneIssue maps an issue's fields onto a CommenterIssue and builds its
 * comment, checking the comment both as plain text and as the escaped form the state file writes.
 * workedExample supplies one fully filled issue, and the other tests vary it by dropping optional
 * texts, emptying everything or passing raw report escapes.
 */
#include <gtest/gtest.h>

#include "report.h"

namespace results {
namespace {

// The column number is set but appears nowhere in the result, since the formatter never reads it.
SkelvaneIssue workedExample() {
  SkelvaneIssue i;
  i.MergeKey = "9c41e07b2d";
  i.StrippedMainEventFilePathname = "src/io/reader.c";
  i.MainEventLineNumber = 88;
  i.MainEventColumnNumber = 5;
  i.IssueTypeDescription = "Resource leak";
  i.CweCategory = "772";
  i.Impact = "Medium";
  i.MainEventDescription = "Variable fp going out of scope leaks the handle it refers to.";
  i.LocalEffect = "Each call that fails leaves one file open.";
  i.RemediationAdvice = "Close fp before every return.";
  return i;
}

TEST(FormatSkelvaneIssue, WorkedExample) {
  CommenterIssue c = FormatSkelvaneIssue(workedExample());
  EXPECT_EQ(c.UID, "9c41e07b2d");
  EXPECT_EQ(c.File, "src/io/reader.c");
  EXPECT_EQ(c.LineNumber, 88);
  EXPECT_EQ(c.From, "skelvane");
  EXPECT_EQ(c.CommentType, "string");
  EXPECT_FALSE(c.CommentTable.Heads.has_value());
  EXPECT_FALSE(c.CommentTable.Records.has_value());
  EXPECT_EQ(c.Comment.text(),
            "### Skelvane Issue - Resource leak\n"
            "_Medium CWE-772_\n"
            "Variable fp going out of scope leaks the handle it refers to.\n"
            "\n"
            "Each call that fails leaves one file open.\r\n"
            "### How to fix\r\n"
            "Close fp before every return.\n");
  // 205 is the seven lines above summed, each \r\n counting two bytes: 35 + 17 + 62 + 1 + 44 + 16
  // + 30.
  EXPECT_EQ(c.Comment.text().size(), 205u);
  // Held as the state file writes it.
  EXPECT_EQ(c.Comment.escaped(),
            "### Skelvane Issue - Resource leak\\n_Medium CWE-772_\\nVariable fp going out of scope leaks the handle it "
            "refers to.\\n\\nEach call that fails leaves one file open.\\r\\n### How to fix\\r\\nClose fp before "
            "every return.\\n");
}

TEST(FormatSkelvaneIssue, OptionalPieces) {
  struct Case {
    const char* name;
    bool localEffect, advice;
    const char* tail;  // what follows the description line's text
  } cases[] = {
      {"both", true, true, "\n\nEach call that fails leaves one file open.\r\n### How to fix\r\nClose fp before every return.\n"},
      {"no local effect", false, true, "\r\n### How to fix\r\nClose fp before every return.\n"},
      {"no advice", true, false, "\n\nEach call that fails leaves one file open.\n"},
      {"neither", false, false, "\n"},
  };
  for (const auto& c : cases) {
    SkelvaneIssue i = workedExample();
    // An empty text drops its separator too, so without a local effect the description runs
    // straight into the advice's "\r\n".
    if (!c.localEffect) i.LocalEffect = {};
    if (!c.advice) i.RemediationAdvice = {};
    std::string comment = FormatSkelvaneIssue(i).Comment.text();
    std::string head = "### Skelvane Issue - Resource leak\n_Medium CWE-772_\n" + i.MainEventDescription.text();
    EXPECT_EQ(comment, head + c.tail) << c.name;
  }
}

TEST(FormatSkelvaneIssue, EmptyAndUnusualTextsAreCopiedAsTheyAre) {
  // With every text empty, only the fixed pieces remain: heading, "\n_", " CWE-", "_", "\n", then
  // the closing "\n".
  EXPECT_EQ(FormatSkelvaneIssue(SkelvaneIssue{}).Comment.text(), "### Skelvane Issue - \n_ CWE-_\n\n");
  SkelvaneIssue i;
  i.MainEventLineNumber = -3;
  i.LocalEffect = " ";  // blanks count as text
  // The escape \n is decoded to a line feed, so the comment reads text, line feed, "\n\n", the
  // blank effect, "\n".
  i.MainEventDescription = "a *b* <c>\\n";
  CommenterIssue c = FormatSkelvaneIssue(i);
  EXPECT_EQ(c.LineNumber, -3);
  EXPECT_EQ(c.Comment.text(), "### Skelvane Issue - \n_ CWE-_\na *b* <c>\n\n\n \n");
}

// The report's texts are the content of its JSON strings as they stand: they
// reach the record unescaped and the comment escaped for the state file, as
// if unescaped and escaped again.
TEST(FormatSkelvaneIssue, ReportEscapesAreReadOnTheWay) {
  SkelvaneIssue i;
  i.MergeKey = R"(k\u00e9\"y)";
  i.StrippedMainEventFilePathname = R"(C:\\src\/a.c)";
  // The surrogate pair becomes one four-byte character, while the lone surrogate and the raw 0xFF
  // byte each become U+FFFD.
  i.IssueTypeDescription = R"(Use of \"gets\" <stdio.h> & co \ud83d\ude00 \ud800 \u2028 )" "\xff";
  i.MainEventDescription = R"(\b\f\/\u0041\u003C\n)";
  CommenterIssue c = FormatSkelvaneIssue(i);
  EXPECT_EQ(c.UID, "k\xc3\xa9\"y");
  EXPECT_EQ(c.File, "C:\\src/a.c");
  EXPECT_EQ(c.Comment.escaped(),
            "### Skelvane Issue - Use of \\\"gets\\\" \\u003cstdio.h\\u003e \\u0026 co \xf0\x9f\x98\x80 \xef\xbf\xbd "
            "\\u2028 \xef\xbf\xbd\\n_ CWE-_\\n\\u0008\\u000c/A\\u003c\\n\\n");
  EXPECT_EQ(c.Comment.text(), "### Skelvane Issue - Use of \"gets\" <stdio.h> & co \xf0\x9f\x98\x80 \xef\xbf\xbd "
                              "\xe2\x80\xa8 \xef\xbf\xbd\n_ CWE-_\n\b\f/A<\n\n");
}

}  // namespace
}  // namespace results
