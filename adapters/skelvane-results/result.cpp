#include "iox/iox.h"
#include "jsonio/jsonio.h"
#include "log/exported.h"
#include "report.h"
#include "strfmt/strfmt.h"

namespace skelvane {

std::int64_t Result(State* state) {
  if (!state->Skelvane_.Automation_.PrComment) {
    logutil::Info("Skipping Skelvane results preparation as prComment is disabled");
    return 0;
  }
  const std::string& path = state->Skelvane_.Connect_.Results_.Comparison.Path;
  if (path.empty()) {
    logutil::Debugf("No skelvane data found");
    return 0;
  }
  logutil::Infof("Reading from Skelvane Comparison file: %s", path);

  iox::FileResult file = iox::ReadFile(path);
  if (file.err != 0) {
    logutil::Errorf("Unable to read Skelvane Comparison JSON report file, due to the error \n%v",
                    strfmt::Error{strfmt::ErrnoText(file.err)});
    return 2;
  }
  SkelvaneReport report;
  jsonio::TextStore unescaped;  // with the file's content, what the report's texts refer to
  if (auto err = jsonio::DecodeViews(file.content.view(), report, unescaped)) {
    logutil::Errorf("Unable to parse Skelvane Comparison JSON report, , due to the error \n%v", *err);
    return 2;
  }

  meta::List<CommenterIssue> issues;
  if (report.Issues) {
    const auto& all = *report.Issues;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const SkelvaneIssue& issue = all[i];
      if (issue.MainEventLineNumber == 0) {
        logutil::Debugf("No line number found for skelvane issue with ID %s", issue.MergeKey);
        continue;
      }
      if (issue.PresentInReferenceSnapshot) continue;
      if (!issues) {
        issues.emplace();
        issues->reserve(all.size() - i);
      }
      issues->push_back(FormatSkelvaneIssue(issue));
    }
  }
  state->Commenter_.Issues = std::move(issues);
  return 0;
}

}  // namespace skelvane
