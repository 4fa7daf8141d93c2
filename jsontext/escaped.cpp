/*
 * Unquotes RawString and EscapedText contents into their texts, and escapes or requotes each piece
 * appended to an EscapedText.
 */
#include "skelvane/jsontext/escaped.h"

#include "skelvane/jsontext/jsontext.h"

namespace skelvane::jsontext {

std::string RawString::text() const {
  std::string out;
  appendUnquoted(out, body_);
  return out;
}

EscapedText& EscapedText::append(std::string_view text) {
  appendEscaped(escaped_, text);
  return *this;
}

EscapedText& EscapedText::append(RawString s) {
  appendRequoted(escaped_, s.body());
  return *this;
}

std::string EscapedText::text() const {
  std::string out;
  // The escaper writes only valid UTF-8, so only escapes need decoding.
  appendUnquoted(out, escaped_, true);
  return out;
}

}  // namespace skelvane::jsontext
