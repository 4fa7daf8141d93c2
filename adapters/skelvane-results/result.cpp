#include <array>

#include "report.h"
#include "skelvane/iox/iox.h"
#include "skelvane/jsonio/jsonio.h"
#include "skelvane/log/exported.h"
#include "skelvane/strfmt/strfmt.h"

// The framework's modules by their short names.
namespace strfmt = skelvane::strfmt;
namespace iox = skelvane::iox;
namespace meta = skelvane::meta;
namespace jsonio = skelvane::jsonio;
namespace logutil = skelvane::logutil;

namespace results {
namespace {

// Gives back the report's pages as its issues are formatted, so that the
// report's text and the new records are not both held whole at the peak.
// Issues keep views into the text; the first view of each issue and of all
// after it bounds what is still needed.
class ReportPages {
 public:
  ReportPages(iox::Buffer& text, const std::vector<SkelvaneIssue>& issues) : text_(text) {
    const char* begin = text.view().data();
    const char* end = begin + text.size();
    stillNeeded_.resize(issues.size() + 1, end);
    for (std::size_t i = issues.size(); i-- > 0;) {
      const char* first = stillNeeded_[i + 1];
      for (std::string_view v : views(issues[i])) {
        if (v.data() >= begin && v.data() < end && v.data() < first) first = v.data();
      }
      stillNeeded_[i] = first;
    }
  }

  // Issues before `i` are formatted.
  void done(std::size_t i) {
    if (stillNeeded_[i] - dropped_ < kStep) return;
    text_.dropBefore(stillNeeded_[i]);
    dropped_ = stillNeeded_[i];
  }

 private:
  static constexpr std::ptrdiff_t kStep = 1 << 20;

  static std::array<std::string_view, 8> views(const SkelvaneIssue& i) {
    return {i.MergeKey.body(), i.StrippedMainEventFilePathname.body(), i.IssueTypeDescription.body(),
            i.CweCategory.body(), i.Impact.body(), i.MainEventDescription.body(), i.LocalEffect.body(),
            i.RemediationAdvice.body()};
  }

  iox::Buffer& text_;
  std::vector<const char*> stillNeeded_;
  const char* dropped_ = text_.view().data();
};

// Decodes the report and formats each new issue that has a line number, in
// the report's order, into `out`; the list stays absent when there is none.
// Everything else it allocates, the report's text included, is given back
// when it returns, also by running out of memory.
strfmt::MaybeError newIssues(iox::Buffer text, meta::List<CommenterIssue>& out) {
  SkelvaneReport report;
  jsonio::TextStore unescaped;  // stays empty: the report's texts refer into the file's content
  if (auto err = jsonio::decodeViews(text.view(), report, unescaped)) return err;
  if (!report.Issues) return std::nullopt;
  meta::List<CommenterIssue> issues;
  const auto& all = *report.Issues;
  ReportPages pages(text, all);
  for (std::size_t i = 0; i < all.size(); ++i) {
    pages.done(i);
    const SkelvaneIssue& issue = all[i];
    if (issue.MainEventLineNumber == 0) {
      logutil::Debugf("No line number found for skelvane issue with ID %s", issue.MergeKey.text());
      continue;
    }
    if (issue.PresentInReferenceSnapshot) continue;
    if (!issues) {
      issues.emplace();
      issues->reserve(all.size() - i);
    }
    issues->push_back(FormatSkelvaneIssue(issue));
  }
  out = std::move(issues);
  return std::nullopt;
}

}  // namespace

std::int64_t Result(State* state) {
  if (!state->Skelvane.Automation.PrComment) {
    logutil::Info("Skipping Skelvane results preparation as prComment is disabled");
    return 0;
  }
  const std::string& path = state->Skelvane.Connect.Results.Comparison.Path;
  if (path.empty()) {
    logutil::Debugf("No skelvane data found");
    return 0;
  }
  logutil::Infof("Reading from Skelvane Comparison file: %s", path);

  iox::FileResult file = iox::readFile(path);
  if (file.err != 0) {
    logutil::Errorf("Unable to read Skelvane Comparison JSON report file, due to the error \n%v",
                    strfmt::Error{strfmt::errnoText(file.err)});
    return 2;
  }
  // Running out of memory while the report becomes records fails the parse:
  // the state keeps the records it was loaded with.
  meta::List<CommenterIssue> issues;
  if (auto err = strfmt::catchOutOfMemory([&] { return newIssues(std::move(file.content), issues); })) {
    logutil::Errorf("Unable to parse Skelvane Comparison JSON report, , due to the error \n%v", *err);
    return 2;
  }
  state->Commenter.Issues = std::move(issues);
  return 0;
}

}  // namespace results
