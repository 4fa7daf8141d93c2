// The Skelvane comparison report, as far as the adapter reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "meta/meta.h"
#include "state.h"

namespace skelvane {

// The report is read once and dropped when its issues are formatted, so its
// texts are views into the report's own text (or into the decoder's store
// for texts that needed unescaping) instead of copies.
struct SkelvaneIssue {
  std::string_view MergeKey;
  std::string_view StrippedMainEventFilePathname;
  std::int64_t MainEventLineNumber = 0;
  std::int64_t MainEventColumnNumber = 0;
  std::string_view IssueTypeDescription;
  std::string_view CweCategory;
  std::string_view Impact;
  std::string_view MainEventDescription;
  std::string_view LocalEffect;
  std::string_view RemediationAdvice;
  bool PresentInReferenceSnapshot = false;
};

struct SkelvaneReport {
  std::string_view Type;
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
