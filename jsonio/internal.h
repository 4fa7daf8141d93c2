// Pieces shared inside jsonio, and the entry points that tests and fuzz
// targets compare with their byte-at-a-time references. Internal to jsonio.
#pragma once

#include <string>
#include <string_view>

#include "jsonio/jsonio.h"
#include "meta/meta.h"
#include "strfmt/strfmt.h"

namespace jsonio::detail {

// check() and decode() with the stop-byte scan `Scan` of jsontext/scan.h:
// BlockScan, which they use, or ByteScan, the reference that tests compare
// it with. `store` may be null (no text views).
template <class Scan>
strfmt::MaybeError checkWith(std::string_view text);
template <class Scan>
strfmt::MaybeError decodeWith(std::string_view text, const meta::Type* type, void* ptr, TextStore* store);

// appendUnquoted with the stop-byte scan `Scan`.
template <class Scan>
void AppendUnquotedWith(std::string& out, std::string_view body, bool validUtf8);

// Appends the content of a checked string (the bytes between its quotation
// marks) with escapes decoded and each invalid UTF-8 byte and each lone
// surrogate escape as U+FFFD. `validUtf8` tells that the body is known to
// hold valid UTF-8 only, so that only escapes need looking at.
void appendUnquoted(std::string& out, std::string_view body, bool validUtf8);

// Whether two UTF-8 texts are equal under Unicode simple case folding.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace jsonio::detail
