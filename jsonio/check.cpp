// The syntax check: the reader's walk over one value, storing nothing.
#include "jsonio/internal.h"
#include "jsonio/reader.h"

namespace jsonio {
namespace detail {

template <class Scan>
strfmt::MaybeError checkWith(std::string_view text) {
  Reader<Scan> reader(text);
  try {
    reader.checkWhole();
  } catch (const SyntaxStop&) {
    return reader.takeSyntaxError();
  }
  return std::nullopt;
}

template strfmt::MaybeError checkWith<jsontext::BlockScan>(std::string_view);
template strfmt::MaybeError checkWith<jsontext::ByteScan>(std::string_view);

}  // namespace detail

strfmt::MaybeError check(std::string_view text) { return detail::checkWith<jsontext::BlockScan>(text); }

}  // namespace jsonio
