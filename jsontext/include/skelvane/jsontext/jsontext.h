// JSON text of single values: the one string escaper of the system and the
// number writers. The reflective codec (jsonio/), the type descriptions
// (meta/) and the JSON log lines (logcore/) all write through these, so every
// JSON text the system produces escapes and spells numbers alike.
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace skelvane::jsontext {

// Appends `s` as a JSON string: quotation marks around, a backslash before
// '"' and '\\', \n \r \t for those controls and \u00XX for the others, '<',
// '>' and '&' as \u003c \u003e \u0026, U+2028 and U+2029 escaped, and each
// byte that is not valid UTF-8 as \ufffd. Everything else, '/' included, as is.
void appendString(std::string& out, std::string_view s);

// appendString without the quotation marks: the escaped content alone.
void appendEscaped(std::string& out, std::string_view s);

// Appends the text that the content of a JSON string stands for (the bytes
// between its quotation marks, as the syntax check passes them): escapes
// decoded, and each byte that is not valid UTF-8 and each lone surrogate
// escape as U+FFFD. `validUtf8` tells that the body is known to hold valid
// UTF-8 only, so that only escapes need looking at.
void appendUnquoted(std::string& out, std::string_view body, bool validUtf8 = false);

// Appends what appendEscaped writes for the text that `body` stands for (as
// appendUnquoted reads it), in one pass: a text read from one JSON text only
// to be written into another is never held unescaped.
void appendRequoted(std::string& out, std::string_view body);

// One ASCII character as appendEscaped writes it; one valid UTF-8 sequence
// of two to four bytes as appendEscaped writes it.
void appendEscapedAscii(std::string& out, char c);
void appendEscapedSequence(std::string& out, std::string_view seq);
// Whether the valid UTF-8 sequence of n bytes at p is U+2028 or U+2029, the
// two characters above ASCII that appendEscaped escapes.
bool isLineSeparator(const char* p, std::size_t n);

// The above with the stop-byte scan `Scan` of jsontext/scan.h: BlockScan,
// which they use, or ByteScan, the reference that tests compare it with
// (built only into the reference library of jsontext/testing/).
template <class Scan>
void appendStringWith(std::string& out, std::string_view s);
template <class Scan>
void appendEscapedWith(std::string& out, std::string_view s);
template <class Scan>
void appendUnquotedWith(std::string& out, std::string_view body, bool validUtf8);
template <class Scan>
void appendRequotedWith(std::string& out, std::string_view body);

// Appends an integer in plain decimal.
template <std::integral T>
void appendInteger(std::string& out, T v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// Appends the shortest digits that read back to the same value: plain
// decimals between 1e-6 and 1e21, exponent form outside (e-7, not e-07).
// A NaN or an infinity has no JSON form: nothing is appended and false is
// returned.
bool appendFloat(std::string& out, double v);
bool appendFloat(std::string& out, float v);

// How a number without JSON form is named in messages: "NaN", "+Inf", "-Inf".
std::string_view nonFiniteText(double v);

}  // namespace skelvane::jsontext
