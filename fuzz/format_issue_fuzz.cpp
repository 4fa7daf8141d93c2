// The comment formatter on an issue made from the input: its texts are the
// pieces of the input split at NUL bytes, its numbers and flag the bytes of
// the pieces after them.
#include <cstring>
#include <vector>

#include "adapters/skelvane-results/report.h"
#include "fuzz/fuzz_check.h"
#include "skelvane/jsontext/jsontext.h"

// The framework's modules by their short names.
namespace jsontext = skelvane::jsontext;
namespace jsonio = skelvane::jsonio;

namespace {

std::int64_t numberFrom(std::string_view piece) {
  std::int64_t n = 0;
  if (piece.empty()) return n;  // an absent piece has no data pointer
  std::memcpy(&n, piece.data(), std::min(piece.size(), sizeof n));
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> pieces;
  std::string_view rest = fuzz::text(data, size);
  while (!rest.empty() && pieces.size() < 11) {
    std::size_t nul = rest.find('\0');
    pieces.push_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  pieces.resize(11);
  // The report holds its texts as the content of JSON strings: the pieces
  // escaped as a writer of the report would have.
  std::string bodies[8];
  results::SkelvaneIssue issue;
  jsontext::RawString* texts[] = {&issue.MergeKey,    &issue.StrippedMainEventFilePathname,
                                  &issue.IssueTypeDescription, &issue.CweCategory,
                                  &issue.Impact,      &issue.MainEventDescription,
                                  &issue.LocalEffect, &issue.RemediationAdvice};
  for (std::size_t i = 0; i < 8; ++i) {
    jsontext::appendEscaped(bodies[i], pieces[i]);
    *texts[i] = std::string_view(bodies[i]);
  }
  issue.MainEventLineNumber = numberFrom(pieces[8]);
  issue.MainEventColumnNumber = numberFrom(pieces[9]);
  issue.PresentInReferenceSnapshot = !pieces[10].empty() && (pieces[10][0] & 1) != 0;

  results::CommenterIssue out = results::FormatSkelvaneIssue(issue);
  fuzz::expect(out.UID == issue.MergeKey.text() && out.File == issue.StrippedMainEventFilePathname.text() &&
                   out.LineNumber == issue.MainEventLineNumber,
               "the record does not carry the issue's key, file and line");
  fuzz::expect(out.From == "skelvane" && out.CommentType == "string", "wrong source or comment type");
  const std::string comment = out.Comment.text();
  const std::string head = "### Skelvane Issue - " + issue.IssueTypeDescription.text() + "\n_";
  fuzz::expect(comment.starts_with(head), "the comment does not open with the heading", comment);
  if (!issue.RemediationAdvice.empty()) {
    fuzz::expect(comment.ends_with("\r\n### How to fix\r\n" + issue.RemediationAdvice.text() + "\n"),
                 "the advice does not close the comment", comment);
  } else {
    fuzz::expect(comment.ends_with(issue.LocalEffect.text() + "\n"), "the comment does not end with its last part",
                 comment);
  }
  // Escaped as it was made, the comment is what escaping its text writes.
  std::string escaped;
  jsontext::appendEscaped(escaped, comment);
  fuzz::expect(out.Comment.escaped() == escaped, "the comment is not held as the state file writes it", escaped);
  // The record as the state file holds it; invalid UTF-8 is replaced in the
  // first write, so only the record read back must be stable.
  std::string text;
  jsonio::TextStore store;
  results::CommenterIssue back;
  fuzz::encodeAndReadBack(out, text, back, store);
  fuzz::expectStableRoundTrip(back);
  return 0;
}
