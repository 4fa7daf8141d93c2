// The Skelvane comparison report, as far as the adapter reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "skelvane/jsontext/escaped.h"
#include "skelvane/meta/meta.h"
#include "state.h"

namespace results {

// The report is read once and dropped when its issues are formatted, so its
// texts are kept as they stand in the report's text: views of the JSON
// strings' content, escapes and all. The formatter writes them into the
// comment escaped for the state file in the same pass that unescapes them.
struct SkelvaneIssue {
  skelvane::jsontext::RawString MergeKey;
  skelvane::jsontext::RawString StrippedMainEventFilePathname;
  std::int64_t MainEventLineNumber = 0;
  std::int64_t MainEventColumnNumber = 0;
  skelvane::jsontext::RawString IssueTypeDescription;
  skelvane::jsontext::RawString CweCategory;
  skelvane::jsontext::RawString Impact;
  skelvane::jsontext::RawString MainEventDescription;
  skelvane::jsontext::RawString LocalEffect;
  skelvane::jsontext::RawString RemediationAdvice;
  bool PresentInReferenceSnapshot = false;
};

struct SkelvaneReport {
  skelvane::jsontext::RawString Type;
  std::int64_t FormatVersion = 0;
  skelvane::meta::List<SkelvaneIssue> Issues;
};

// Turns one issue into a review-comment record with a Markdown comment.
CommenterIssue FormatSkelvaneIssue(const SkelvaneIssue& issue);

// The work function: reads the report named in the state and replaces the
// review-comment records. Gives 0, or 2 when the report cannot be read or parsed.
std::int64_t Result(State* state);

}  // namespace results

SKELVANE_RECORD(results::SkelvaneIssue, "main", "SkelvaneIssue",
                SKELVANE_FIELD(MergeKey, "mergeKey"),
                SKELVANE_FIELD(StrippedMainEventFilePathname, "strippedMainEventFilePathname"),
                SKELVANE_FIELD(MainEventLineNumber, "mainEventLineNumber"),
                SKELVANE_FIELD(MainEventColumnNumber, "mainEventColumnNumber"),
                SKELVANE_FIELD(IssueTypeDescription, "issueTypeDescription"),
                SKELVANE_FIELD(CweCategory, "cweCategory"),
                SKELVANE_FIELD(Impact, "impact"),
                SKELVANE_FIELD(MainEventDescription, "mainEventDescription"),
                SKELVANE_FIELD(LocalEffect, "localEffect,omitempty"),
                SKELVANE_FIELD(RemediationAdvice, "remediationAdvice,omitempty"),
                SKELVANE_FIELD(PresentInReferenceSnapshot, "presentInReferenceSnapshot"));

SKELVANE_RECORD(results::SkelvaneReport, "main", "SkelvaneReport",
                SKELVANE_FIELD(Type, "type"),
                SKELVANE_FIELD(FormatVersion, "formatVersion"),
                SKELVANE_FIELD(Issues, "issues"));
