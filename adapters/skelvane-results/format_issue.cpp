#include "report.h"

namespace skelvane {

CommenterIssue FormatSkelvaneIssue(const SkelvaneIssue& issue) {
  CommenterIssue out;
  out.UID.assign(issue.MergeKey);
  out.File.assign(issue.StrippedMainEventFilePathname);
  out.LineNumber = issue.MainEventLineNumber;
  out.From = "skelvane";
  out.CommentType = "string";

  std::string& c = out.Comment;
  c.reserve(64 + issue.IssueTypeDescription.size() + issue.Impact.size() + issue.CweCategory.size() +
            issue.MainEventDescription.size() + issue.LocalEffect.size() + issue.RemediationAdvice.size());
  c.append("### Skelvane Issue - ").append(issue.IssueTypeDescription);
  c.append("\n_").append(issue.Impact).append(" CWE-").append(issue.CweCategory).append("_");
  c.append("\n").append(issue.MainEventDescription);
  if (!issue.LocalEffect.empty()) c.append("\n\n").append(issue.LocalEffect);
  if (!issue.RemediationAdvice.empty()) c.append("\r\n### How to fix\r\n").append(issue.RemediationAdvice);
  c.append("\n");
  return out;
}

}  // namespace skelvane
