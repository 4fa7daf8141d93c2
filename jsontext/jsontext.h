// JSON text of single values: the one string escaper of the system and the
// number writers. The reflective codec (jsonio/), the type descriptions
// (meta/) and the JSON log lines (logcore/) all write through these, so every
// JSON text the system produces escapes and spells numbers alike.
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace jsontext {

// Appends `s` as a JSON string: quotation marks around, a backslash before
// '"' and '\\', \n \r \t for those controls and \u00XX for the others, '<',
// '>' and '&' as \u003c \u003e \u0026, U+2028 and U+2029 escaped, and each
// byte that is not valid UTF-8 as \ufffd. Everything else, '/' included, as is.
void appendString(std::string& out, std::string_view s);

// appendString with the stop-byte scan `Scan` of jsontext/scan.h: BlockScan,
// which appendString uses, or ByteScan, the reference that tests compare it with.
template <class Scan>
void appendStringWith(std::string& out, std::string_view s);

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

}  // namespace jsontext
