// The Skelvane comparison report, as far as the adapter reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "jsontext/escaped.h"
#include "meta/meta.h"
#include "state.h"

namespace skelvane {

// The report is read once and dropped when its issues are formatted, so its
// texts are kept as they stand in the report's text: views of the JSON
// strings' content, escapes and all. The formatter writes them into the
// comment escaped for the state file in the same pass that unescapes them.
struct SkelvaneIssue {
  jsontext::RawString MergeKey;
  jsontext::RawString StrippedMainEventFilePathname;
  std::int64_t MainEventLineNumber = 0;
  std::int64_t MainEventColumnNumber = 0;
  jsontext::RawString IssueTypeDescription;
  jsontext::RawString CweCategory;
  jsontext::RawString Impact;
  jsontext::RawString MainEventDescription;
  jsontext::RawString LocalEffect;
  jsontext::RawString RemediationAdvice;
  bool PresentInReferenceSnapshot = false;
};

struct SkelvaneReport {
  jsontext::RawString Type;
  std::int64_t FormatVersion = 0;
  meta::List<SkelvaneIssue> Issues;
};

// Turns one issue into a review-comment record with a Markdown comment.
CommenterIssue FormatSkelvaneIssue(const SkelvaneIssue& issue);

// The work function: reads the report named in the state and replaces the
// review-comment records. Gives 0, or 2 when the report cannot be read or parsed.
std::int64_t Result(State* state);

}  // namespace skelvane

META_RECORD(skelvane::SkelvaneIssue, "main", "SkelvaneIssue",
            META_FIELD(MergeKey, "mergeKey"),
            META_FIELD(StrippedMainEventFilePathname, "strippedMainEventFilePathname"),
            META_FIELD(MainEventLineNumber, "mainEventLineNumber"),
            META_FIELD(MainEventColumnNumber, "mainEventColumnNumber"),
            META_FIELD(IssueTypeDescription, "issueTypeDescription"),
            META_FIELD(CweCategory, "cweCategory"),
            META_FIELD(Impact, "impact"),
            META_FIELD(MainEventDescription, "mainEventDescription"),
            META_FIELD(LocalEffect, "localEffect,omitempty"),
            META_FIELD(RemediationAdvice, "remediationAdvice,omitempty"),
            META_FIELD(PresentInReferenceSnapshot, "presentInReferenceSnapshot"));

META_RECORD(skelvane::SkelvaneReport, "main", "SkelvaneReport",
            META_FIELD(Type, "type"),
            META_FIELD(FormatVersion, "formatVersion"),
            META_FIELD(Issues, "issues"));
