// Pieces shared between the checker and the decoder. Internal to jsonio.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jsonio/jsonio.h"
#include "meta/meta.h"
#include "strfmt/strfmt.h"

namespace jsonio::detail {

// What the syntax check learns on its way that saves the decoder work.
struct ScanInfo {
  // Every string holds valid UTF-8 only, so no string needs repairing.
  bool validUtf8 = true;
  // The element count of each array, in the order of their opening brackets,
  // so that lists can be reserved once.
  std::vector<std::uint32_t> arrayLengths;
};

// check() that also fills `info` when it is not null.
strfmt::MaybeError checkText(std::string_view text, ScanInfo* info);

// checkText and appendUnquoted with the stop-byte scan `Scan` of
// jsontext/scan.h: BlockScan, which they use, or ByteScan, the reference that
// tests compare it with.
template <class Scan>
strfmt::MaybeError CheckTextWith(std::string_view text, ScanInfo* info);
template <class Scan>
void AppendUnquotedWith(std::string& out, std::string_view body, bool validUtf8);

// Decodes a text that checkText has passed, with the `info` it filled. Should
// `info` not fit the text after all, the decode ends in an error instead of
// reading or writing out of range. `store` may be null (no text views).
strfmt::MaybeError decodeChecked(std::string_view text, const ScanInfo& info, const meta::Type* type, void* ptr,
                                 TextStore* store);

// Appends the content of a checked string (the bytes between its quotation
// marks) with escapes decoded and each invalid UTF-8 byte and each lone
// surrogate escape as U+FFFD. `validUtf8` tells that the body is known to
// hold valid UTF-8 only, so that only escapes need looking at.
void appendUnquoted(std::string& out, std::string_view body, bool validUtf8);

// Whether two UTF-8 texts are equal under Unicode simple case folding.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace jsonio::detail
