// Decoding as the program does it, with the block scan, and the store of
// unescaped texts that text views refer into.
#include <algorithm>
#include <memory>

#include "skelvane/jsonio/decoder.h"
#include "skelvane/jsonio/internal.h"
#include "skelvane/jsonio/jsonio.h"

namespace skelvane::jsonio {
namespace detail {

template strfmt::MaybeError decodeWith<jsontext::BlockScan>(std::string_view, const meta::Type*, void*, TextStore*);

}  // namespace detail

strfmt::MaybeError decode(std::string_view text, const meta::Type* type, void* ptr) {
  return detail::decodeWith<jsontext::BlockScan>(text, type, ptr, nullptr);
}

strfmt::MaybeError decodeViews(std::string_view text, const meta::Type* type, void* ptr, TextStore& store) {
  return detail::decodeWith<jsontext::BlockScan>(text, type, ptr, &store);
}

std::string& TextStore::reserve(std::size_t n) {
  if (blocks_.empty() || blocks_.back()->capacity() - blocks_.back()->size() < n) {
    auto block = std::make_unique<std::string>();
    block->reserve(std::max<std::size_t>(n, std::size_t{1} << 20));
    blocks_.push_back(std::move(block));
  }
  return *blocks_.back();
}

}  // namespace skelvane::jsonio
