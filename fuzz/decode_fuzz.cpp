// The one-pass decoder on arbitrary bytes, into the state record (which holds
// values before the read) and into the report: with the block scans and with
// the byte-at-a-time reference it must store the same and give the same
// error; a syntax error must be the one the check finds and leave the value
// as it was; a text that the check passes never gives one.
#include <cstring>
#include <memory>

#include "adapters/skelvane-results/report.h"
#include "adapters/skelvane-results/state.h"
#include "fuzz/fuzz_check.h"
#include "skelvane/jsonio/internal.h"
#include "skelvane/jsontext/scan.h"

// The framework's modules by their short names.
namespace strfmt = skelvane::strfmt;
namespace jsontext = skelvane::jsontext;
namespace meta = skelvane::meta;
namespace jsonio = skelvane::jsonio;

namespace {

using jsontext::BlockScan;
using jsontext::ByteScan;

results::State filledState() {
  results::State s;
  s.Skelvane.Connect.Results.Comparison.Path = "report.json";
  s.Skelvane.Automation.PrComment = true;
  results::CommenterIssue old;
  old.UID = "old";
  old.Comment = jsontext::EscapedText("<kept>\n");
  old.CommentTable.Heads = std::vector<std::string>{"h"};
  s.Commenter.Issues = std::vector<results::CommenterIssue>{old, {}};
  return s;
}

template <class T>
std::string written(const T& value) {
  std::string out;
  if (auto err = jsonio::encodeIndented(out, value)) fuzz::fail("encoding failed", err->message);
  return out;
}

std::string errorText(const strfmt::MaybeError& err) { return err ? err->message : "(none)"; }

// Decodes with both scans into copies of `start`; returns the error.
template <class T>
strfmt::MaybeError sameDecode(std::string_view text, const T& start, const strfmt::MaybeError& checked,
                              jsonio::TextStore* store) {
  T fast = start, slow = start;
  strfmt::MaybeError fastErr = jsonio::detail::decodeWith<BlockScan>(text, meta::typeOf<T>(), &fast, store);
  strfmt::MaybeError slowErr = jsonio::detail::decodeWith<ByteScan>(text, meta::typeOf<T>(), &slow, store);
  fuzz::expect(errorText(fastErr) == errorText(slowErr), "the scans give different errors",
               errorText(fastErr) + "\n" + errorText(slowErr));
  const std::string fastText = written(fast);
  fuzz::expect(fastText == written(slow), "the scans store different values");
  if (checked) {
    fuzz::expect(errorText(fastErr) == checked->message, "the decoder's syntax error is not the check's",
                 errorText(fastErr) + "\n" + checked->message);
    fuzz::expect(fastText == written(start), "a syntax error changed the value", fastText);
  } else {
    fuzz::expect(!fastErr || fastErr->message.starts_with("json: "), "a checked text gives a syntax error",
                 fastErr->message);
  }
  return fastErr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly the input's bytes: AddressSanitizer sees any read past them.
  std::unique_ptr<char[]> bytes(new char[size]);
  if (size != 0) std::memcpy(bytes.get(), data, size);
  const std::string_view text(bytes.get(), size);

  const strfmt::MaybeError checked = jsonio::check(text);
  sameDecode(text, filledState(), checked, nullptr);
  jsonio::TextStore store;
  sameDecode(text, results::SkelvaneReport{}, checked, &store);
  return 0;
}
