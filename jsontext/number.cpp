// Writing numbers as JSON text.
#include <cmath>

#include "skelvane/jsontext/jsontext.h"

namespace skelvane::jsontext {
namespace {

// Shortest digits that read back to the same value: plain decimals between
// 1e-6 and 1e21 (1e20 as 100000000000000000000, also for a float32 whose
// exact value differs), exponent form outside, with "e-07" shortened to "e-7".
template <class T>
bool appendFloatOf(std::string& out, T v) {
  if (!std::isfinite(v)) return false;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  T a = std::fabs(v);
  if (a != 0 && (a < T(1e-6) || a >= T(1e21))) {
    std::size_t n = sci.size();
    if (sci[n - 4] == 'e' && sci[n - 3] == '-' && sci[n - 2] == '0') {
      out.append(sci.substr(0, n - 2));
      out += sci[n - 1];
    } else {
      out.append(sci);
    }
    return true;
  }
  // Rebuild "d.ddde±x" as a plain decimal from its digits and exponent.
  if (sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  int exp = 0;
  std::string_view expText = sci.substr(e + 1);
  if (expText[0] == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exp);
  std::string digits(sci.substr(0, 1));
  if (e > 1) digits.append(sci.substr(2, e - 2));
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
    return true;
  }
  auto whole = static_cast<std::size_t>(exp) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
  } else {
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
  }
  return true;
}

}  // namespace

bool appendFloat(std::string& out, double v) { return appendFloatOf(out, v); }
bool appendFloat(std::string& out, float v) { return appendFloatOf(out, v); }

std::string_view nonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

}  // namespace skelvane::jsontext
