// The syntax check and the decoder with the byte-at-a-time scan: the
// reference that tests and fuzz targets compare the program's block scan with.
#include "skelvane/jsonio/decoder.h"
#include "skelvane/jsonio/internal.h"
#include "skelvane/jsonio/reader.h"

namespace skelvane::jsonio::detail {

template strfmt::MaybeError checkWith<jsontext::ByteScan>(std::string_view);
template strfmt::MaybeError decodeWith<jsontext::ByteScan>(std::string_view, const meta::Type*, void*, TextStore*);

}  // namespace skelvane::jsonio::detail
