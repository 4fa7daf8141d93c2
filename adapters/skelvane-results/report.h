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

template <>
struct meta::Describe<skelvane::SkelvaneIssue> {
  static Type describe() {
    using R = skelvane::SkelvaneIssue;
    return Record<R>("main", "SkelvaneIssue",
                     Field<&R::MergeKey>("MergeKey", "mergeKey"),
                     Field<&R::StrippedMainEventFilePathname>("StrippedMainEventFilePathname",
                                                              "strippedMainEventFilePathname"),
                     Field<&R::MainEventLineNumber>("MainEventLineNumber", "mainEventLineNumber"),
                     Field<&R::MainEventColumnNumber>("MainEventColumnNumber", "mainEventColumnNumber"),
                     Field<&R::IssueTypeDescription>("IssueTypeDescription", "issueTypeDescription"),
                     Field<&R::CweCategory>("CweCategory", "cweCategory"),
                     Field<&R::Impact>("Impact", "impact"),
                     Field<&R::MainEventDescription>("MainEventDescription", "mainEventDescription"),
                     Field<&R::LocalEffect>("LocalEffect", "localEffect,omitempty"),
                     Field<&R::RemediationAdvice>("RemediationAdvice", "remediationAdvice,omitempty"),
                     Field<&R::PresentInReferenceSnapshot>("PresentInReferenceSnapshot",
                                                           "presentInReferenceSnapshot"));
  }
};

template <>
struct meta::Describe<skelvane::SkelvaneReport> {
  static Type describe() {
    using R = skelvane::SkelvaneReport;
    return Record<R>("main", "SkelvaneReport",
                     Field<&R::Type>("Type", "type"),
                     Field<&R::FormatVersion>("FormatVersion", "formatVersion"),
                     Field<&R::Issues>("Issues", "issues"));
  }
};
