// Pieces shared inside jsonio, and the entry points that tests and fuzz
// targets compare with their byte-at-a-time references. Internal to jsonio.
#pragma once

#include <string>
#include <string_view>

#include "skelvane/jsonio/jsonio.h"
#include "skelvane/meta/meta.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::jsonio::detail {

// check() and decode() with the stop-byte scan `Scan` of jsontext/scan.h:
// BlockScan, which they use, or ByteScan, the reference that tests compare
// it with (built only into the reference library of jsonio/testing/).
// `store` may be null (no text views).
template <class Scan>
strfmt::MaybeError checkWith(std::string_view text);
template <class Scan>
strfmt::MaybeError decodeWith(std::string_view text, const meta::Type* type, void* ptr, TextStore* store);

// Whether two UTF-8 texts are equal under Unicode simple case folding.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace skelvane::jsonio::detail
