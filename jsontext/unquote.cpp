// Reading the content of a JSON string: escapes decoded, invalid UTF-8
// repaired.
#include "skelvane/jsontext/jsontext.h"
#include "skelvane/jsontext/string_loops.h"

namespace skelvane::jsontext {

template void appendUnquotedWith<BlockScan>(std::string&, std::string_view, bool);

void appendUnquoted(std::string& out, std::string_view body, bool validUtf8) {
  appendUnquotedWith<BlockScan>(out, body, validUtf8);
}

}  // namespace skelvane::jsontext
