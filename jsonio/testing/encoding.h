// Test helpers over what the encoder writes.
#pragma once

#include <string>

#include "skelvane/jsonio/jsonio.h"
#include "skelvane/meta/meta.h"
#include "skelvane/strfmt/strfmt.h"

namespace skelvane::jsonio::testing {

// Appends the value as compact JSON, which tests state expectations in: the
// indented text with the blanks and line feeds between its tokens left out.
// On an error nothing is appended.
strfmt::MaybeError encodeCompact(std::string& out, const meta::Type* type, const void* ptr);

template <class T>
strfmt::MaybeError encodeCompact(std::string& out, const T& v) {
  return encodeCompact(out, meta::typeOf<T>(), &v);
}

// The text that the pieces make, in one string.
std::string joined(const TextPieces& pieces);

}  // namespace skelvane::jsonio::testing
