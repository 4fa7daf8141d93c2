// The syntax check of the program, with the block scan.
#include "jsonio/internal.h"
#include "jsonio/reader.h"

namespace jsonio {
namespace detail {

template strfmt::MaybeError checkWith<jsontext::BlockScan>(std::string_view);

}  // namespace detail

strfmt::MaybeError check(std::string_view text) { return detail::checkWith<jsontext::BlockScan>(text); }

}  // namespace jsonio
