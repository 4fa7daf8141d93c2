#include "report.h"

namespace skelvane {

CommenterIssue FormatSkelvaneIssue(const SkelvaneIssue& issue) {
  CommenterIssue out;
  out.UID = issue.MergeKey.text();
  out.File = issue.StrippedMainEventFilePathname.text();
  out.LineNumber = issue.MainEventLineNumber;
  out.From = "skelvane";
  out.CommentType = "string";

  jsontext::EscapedText& c = out.Comment;
  c.reserve(64 + issue.IssueTypeDescription.body().size() + issue.Impact.body().size() +
            issue.CweCategory.body().size() + issue.MainEventDescription.body().size() +
            issue.LocalEffect.body().size() + issue.RemediationAdvice.body().size());
  c.append("### Skelvane Issue - ").append(issue.IssueTypeDescription);
  c.append("\n_").append(issue.Impact).append(" CWE-").append(issue.CweCategory).append("_");
  c.append("\n").append(issue.MainEventDescription);
  if (!issue.LocalEffect.empty()) c.append("\n\n").append(issue.LocalEffect);
  if (!issue.RemediationAdvice.empty()) c.append("\r\n### How to fix\r\n").append(issue.RemediationAdvice);
  c.append("\n");
  return out;
}

}  // namespace skelvane
