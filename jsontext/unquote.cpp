// Reading the content of a JSON string: escapes decoded, invalid UTF-8
// repaired.
#include "jsontext/jsontext.h"
#include "jsontext/string_loops.h"

namespace jsontext {

template void appendUnquotedWith<BlockScan>(std::string&, std::string_view, bool);

void appendUnquoted(std::string& out, std::string_view body, bool validUtf8) {
  appendUnquotedWith<BlockScan>(out, body, validUtf8);
}

}  // namespace jsontext
