// The Skelvane comparison report, as far as the adapter reads it.
#pragma once

#include <cstdint>
#include <string>

#include "meta/meta.h"
#include "state.h"

namespace skelvane {

struct SkelvaneIssue {
  std::string MergeKey;
  std::string StrippedMainEventFilePathname;
  std::int64_t MainEventLineNumber = 0;
  std::int64_t MainEventColumnNumber = 0;
  std::string IssueTypeDescription;
  std::string CweCategory;
  std::string Impact;
  std::string MainEventDescription;
  std::string LocalEffect;
  std::string RemediationAdvice;
  bool PresentInReferenceSnapshot = false;
};

struct SkelvaneReport {
  std::string Type;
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
