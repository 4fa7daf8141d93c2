// The string loops with the stop-byte scan as a parameter (jsontext.h
// declares them): string.cpp and unquote.cpp instantiate them with
// BlockScan, which the program uses; the reference library that only tests
// link (jsontext/testing/) instantiates them with ByteScan. Internal to
// jsontext.
#pragma once

#include <string>
#include <string_view>

#include "skelvane/jsontext/escapes.h"
#include "skelvane/jsontext/jsontext.h"
#include "skelvane/jsontext/scan.h"
#include "skelvane/utf8/utf8.h"

namespace skelvane::jsontext {
namespace detail {

// The one escaping loop: copies `in` as appendEscaped writes it. With `Body`,
// `in` is the content of a JSON string, whose escapes are read on the way and
// whose invalid bytes read as U+FFFD (written as it is); without, it is a
// text. Most escapes and all valid UTF-8 but two characters are written as
// they were read: they stay in the run that is copied whole.
template <class Scan, bool Body>
void escapeRuns(std::string& out, std::string_view in) {
  const char* p = in.data();
  const char* end = p + in.size();
  const char* run = p;
  for (;;) {
    p = Scan::template plain<kQuoteBackslash | kControlHigh | kHtml>(p, end);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (Body && c == '\\') {
      if (end - p < 2) {  // a checked body never ends in half an escape
        end = p;
        break;
      }
      const char e = p[1];
      if (e == '"' || e == '\\' || e == 'n' || e == 'r' || e == 't') {
        p += 2;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p - run));
      p += 2;
      if (e == 'u') {
        const char32_t cp = detail::unicodeEscape(p, end);
        if (cp < 0x80) {
          appendEscapedAscii(out, static_cast<char>(cp));
        } else if (cp == 0x2028 || cp == 0x2029) {
          out += cp == 0x2028 ? "\\u2028" : "\\u2029";
        } else {
          utf8::append(out, cp);
        }
      } else {  // '/', b and f
        appendEscapedAscii(out, detail::simpleEscape(e));
      }
    } else if (c >= 0x80) {
      const std::size_t n = utf8::sequenceLength(p, end);
      if (n != 0 && !isLineSeparator(p, n)) {
        p += n;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p - run));
      if (n == 0) {
        out += Body ? detail::kReplacementBytes : "\\ufffd";
        ++p;
      } else {
        appendEscapedSequence(out, std::string_view(p, n));
        p += n;
      }
    } else {
      out.append(run, static_cast<std::size_t>(p - run));
      appendEscapedAscii(out, static_cast<char>(c));
      ++p;
    }
    run = p;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

}  // namespace detail

template <class Scan>
void appendEscapedWith(std::string& out, std::string_view s) {
  detail::escapeRuns<Scan, false>(out, s);
}

template <class Scan>
void appendRequotedWith(std::string& out, std::string_view body) {
  if (out.capacity() - out.size() < body.size()) out.reserve(out.size() + body.size());
  detail::escapeRuns<Scan, true>(out, body);
}

template <class Scan>
void appendStringWith(std::string& out, std::string_view s) {
  out += '"';
  appendEscapedWith<Scan>(out, s);
  out += '"';
}

template <class Scan>
void appendUnquotedWith(std::string& out, std::string_view body, bool validUtf8) {
  const char* p = body.data();
  const char* end = p + body.size();
  out.reserve(out.size() + body.size());  // enough unless bytes need repair
  while (p < end) {
    const char* run = p;
    p = validUtf8 ? Scan::template plain<kQuoteBackslash>(p, end)
                  : Scan::template plain<kQuoteBackslash | kControlHigh>(p, end);
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    if (*p != '\\') {
      const std::size_t n = utf8::sequenceLength(p, end);
      if (n == 0) {
        out += detail::kReplacementBytes;
        ++p;
      } else {
        out.append(p, n);
        p += n;
      }
      continue;
    }
    if (end - p < 2) break;  // a checked body never ends in half an escape
    const char e = p[1];
    p += 2;
    if (e == 'u') {
      utf8::append(out, detail::unicodeEscape(p, end));
    } else {
      out += detail::simpleEscape(e);
    }
  }
}

}  // namespace skelvane::jsontext
