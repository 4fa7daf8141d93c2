// The syntax check of the program, with the block scan.
#include "skelvane/jsonio/internal.h"
#include "skelvane/jsonio/reader.h"

namespace skelvane::jsonio {
namespace detail {

template strfmt::MaybeError checkWith<jsontext::BlockScan>(std::string_view);

}  // namespace detail

strfmt::MaybeError check(std::string_view text) { return detail::checkWith<jsontext::BlockScan>(text); }

}  // namespace skelvane::jsonio
