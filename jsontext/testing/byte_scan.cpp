// The string loops with the byte-at-a-time scan: the reference that tests
// and fuzz targets compare the program's block scan with.
#include "skelvane/jsontext/string_loops.h"

namespace skelvane::jsontext {

template void appendEscapedWith<ByteScan>(std::string&, std::string_view);
template void appendRequotedWith<ByteScan>(std::string&, std::string_view);
template void appendStringWith<ByteScan>(std::string&, std::string_view);
template void appendUnquotedWith<ByteScan>(std::string&, std::string_view, bool);

}  // namespace skelvane::jsontext
