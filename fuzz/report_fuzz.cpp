// Reading the Skelvane comparison report from arbitrary bytes, as the work
// function does: texts as views into the report, the issues formatted, the
// report dropped, then the records written.
#include <cstring>
#include <memory>

#include "adapters/skelvane-results/report.h"
#include "fuzz/fuzz_check.h"

// The framework's modules by their short names.
namespace meta = skelvane::meta;
namespace jsonio = skelvane::jsonio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  meta::List<results::CommenterIssue> records;
  {
    // A buffer of exactly the input's size, freed below with the store:
    // AddressSanitizer then catches a view past the text or one kept too long.
    std::unique_ptr<char[]> text(new char[size]);
    if (size != 0) std::memcpy(text.get(), data, size);
    jsonio::TextStore store;
    results::SkelvaneReport report;
    (void)jsonio::decodeViews(std::string_view(text.get(), size), report, store);
    fuzz::expectStableRoundTrip(report);
    if (report.Issues) {
      records.emplace();
      for (const auto& issue : *report.Issues) records->push_back(results::FormatSkelvaneIssue(issue));
    }
  }
  fuzz::expectStableRoundTrip(records);
  return 0;
}
