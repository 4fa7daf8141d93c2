#include "report.h"

namespace results {

CommenterIssue FormatSkelvaneIssue(const SkelvaneIssue& issue) {
  CommenterIssue out;
  out.UID = issue.MergeKey.text();
  out.File = issue.StrippedMainEventFilePathname.text();
  out.LineNumber = issue.MainEventLineNumber;
  out.From = "skelvane";
  out.CommentType = "string";

  // The fixed pieces, escaped once.
  using skelvane::jsontext::EscapedText;
  static const EscapedText heading("### Skelvane Issue - "), impact("\n_"), cwe(" CWE-"), cweEnd("_"),
      lineFeed("\n"), paragraph("\n\n"), howToFix("\r\n### How to fix\r\n");
  // Room for the texts as they stand and an eighth more: '<', '>' and '&'
  // grow sixfold when escaped, and a comment that outgrows its room is
  // copied into one twice its size.
  const std::size_t texts = issue.IssueTypeDescription.body().size() + issue.Impact.body().size() +
                            issue.CweCategory.body().size() + issue.MainEventDescription.body().size() +
                            issue.LocalEffect.body().size() + issue.RemediationAdvice.body().size();
  EscapedText& c = out.Comment;
  c.reserve(64 + texts + texts / 8);
  c.append(heading).append(issue.IssueTypeDescription);
  c.append(impact).append(issue.Impact).append(cwe).append(issue.CweCategory).append(cweEnd);
  c.append(lineFeed).append(issue.MainEventDescription);
  if (!issue.LocalEffect.empty()) c.append(paragraph).append(issue.LocalEffect);
  if (!issue.RemediationAdvice.empty()) c.append(howToFix).append(issue.RemediationAdvice);
  c.append(lineFeed);
  return out;
}

}  // namespace results
