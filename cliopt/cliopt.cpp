/*
 * Puts a dash-doubling writer over standard error in front of the process-wide option set's
 * output.
 */
#include "skelvane/cliopt/cliopt.h"

#include "skelvane/flag/flag.h"

namespace skelvane::cliopt {

namespace {
constexpr std::string_view kOptionLineStart = "  -";
}  // namespace

strfmt::MaybeError appendDashWriter::Write(std::string_view data) {
  if (data.starts_with(kOptionLineStart)) {
    (void)w_->Write("  --");
    (void)w_->Write(data.substr(kOptionLineStart.size()));
  } else {
    (void)w_->Write(data);
  }
  return std::nullopt;
}

void install() {
  // Static, so it outlives the call and every install passes the same writer.
  static appendDashWriter stderrWriter(iox::standardError());
  flag::commandLine().SetOutput(&stderrWriter);
}

}  // namespace skelvane::cliopt
