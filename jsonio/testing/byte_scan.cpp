// The syntax check and the decoder with the byte-at-a-time scan: the
// reference that tests and fuzz targets compare the program's block scan with.
#include "jsonio/decoder.h"
#include "jsonio/internal.h"
#include "jsonio/reader.h"

namespace jsonio::detail {

template strfmt::MaybeError checkWith<jsontext::ByteScan>(std::string_view);
template strfmt::MaybeError decodeWith<jsontext::ByteScan>(std::string_view, const meta::Type*, void*, TextStore*);

}  // namespace jsonio::detail
