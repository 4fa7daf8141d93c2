#include <gtest/gtest.h>

#include "report.h"

namespace skelvane {
namespace {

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
  EXPECT_EQ(c.Comment,
            "### Skelvane Issue - Resource leak\n"
            "_Medium CWE-772_\n"
            "Variable fp going out of scope leaks the handle it refers to.\n"
            "\n"
            "Each call that fails leaves one file open.\r\n"
            "### How to fix\r\n"
            "Close fp before every return.\n");
  EXPECT_EQ(c.Comment.size(), 205u);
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
    if (!c.localEffect) i.LocalEffect = {};
    if (!c.advice) i.RemediationAdvice = {};
    std::string comment = FormatSkelvaneIssue(i).Comment;
    std::string head = "### Skelvane Issue - Resource leak\n_Medium CWE-772_\n" + std::string(i.MainEventDescription);
    EXPECT_EQ(comment, head + c.tail) << c.name;
  }
}

TEST(FormatSkelvaneIssue, EmptyAndUnusualTextsAreCopiedAsTheyAre) {
  EXPECT_EQ(FormatSkelvaneIssue(SkelvaneIssue{}).Comment, "### Skelvane Issue - \n_ CWE-_\n\n");
  SkelvaneIssue i;
  i.MainEventLineNumber = -3;
  i.LocalEffect = " ";  // blanks count as text
  i.MainEventDescription = "a *b* <c>\n";
  CommenterIssue c = FormatSkelvaneIssue(i);
  EXPECT_EQ(c.LineNumber, -3);
  EXPECT_EQ(c.Comment, "### Skelvane Issue - \n_ CWE-_\na *b* <c>\n\n\n \n");
}

}  // namespace
}  // namespace skelvane
