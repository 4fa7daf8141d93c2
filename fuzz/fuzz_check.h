// What the fuzz targets share: a property check that stops the run with a
// message, the input as text, and the encode / decode round trip of a record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "skelvane/jsonio/jsonio.h"

namespace fuzz {

// libFuzzer counts an abort as a finding and keeps the input that caused it.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "property violated: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void expect(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Writes the record as the state file is written into `text`; the text must
// be valid JSON that reads back without error into `back`, whose text views
// (if it has any) then refer into `text` or `store`.
template <class T>
void encodeAndReadBack(const T& value, std::string& text, T& back, skelvane::jsonio::TextStore& store) {
  if (auto err = skelvane::jsonio::encodeIndented(text, value)) fail("encoding failed", err->message);
  if (auto err = skelvane::jsonio::check(text)) fail("encoded text is not valid JSON", err->message + "\n" + text);
  if (auto err = skelvane::jsonio::decodeViews(text, back, store)) {
    fail("encoded text does not read back", err->message + "\n" + text);
  }
}

// A record as a read leaves it (its texts valid UTF-8) is written, read back
// and written again byte for byte the same.
template <class T>
void expectStableRoundTrip(const T& value) {
  std::string first, second;  // declared first: the records below may view them
  skelvane::jsonio::TextStore store;
  T again, twice;
  encodeAndReadBack(value, first, again, store);
  encodeAndReadBack(again, second, twice, store);
  expect(first == second, "encode, decode, encode is not stable", first + "\n----\n" + second);
}

}  // namespace fuzz
