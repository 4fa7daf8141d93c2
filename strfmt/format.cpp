/*
 * Renders Arg values in their default text form and builds messages from them. sprint joins its
 * arguments, and sprintf walks the format once, taking one argument per verb in order. errnoText
 * lower-cases the message that strerror gives.
 */
#include <charconv>
#include <cstring>

#include "skelvane/strfmt/strfmt.h"

namespace skelvane::strfmt {

void Arg::appendDefault(std::string& out) const {
  // 32 bytes hold any 64-bit integer and the shortest round-trip form of a double.
  char buf[32];
  switch (kind_) {
    case Kind::Text:
    case Kind::Error:
      out.append(text_);
      return;
    case Kind::Bool:
      out.append(int_ ? "true" : "false");
      return;
    case Kind::Int: {
      auto r = std::to_chars(buf, buf + sizeof buf, int_);
      out.append(buf, r.ptr);
      return;
    }
    case Kind::Uint: {
      auto r = std::to_chars(buf, buf + sizeof buf, uint_);
      out.append(buf, r.ptr);
      return;
    }
    case Kind::Float: {
      auto r = std::to_chars(buf, buf + sizeof buf, float_);
      out.append(buf, r.ptr);
      return;
    }
  }
}

std::string sprint(std::initializer_list<Arg> args) {
  std::string out;
  const Arg* prev = nullptr;
  for (const Arg& a : args) {
    // For {"a", 1, 2, "b"} only the 1 and the 2 are both non-text, so the result is "a1 2b".
    if (prev != nullptr && !prev->isText() && !a.isText()) out.push_back(' ');
    a.appendDefault(out);
    prev = &a;
  }
  return out;
}

std::string sprintf(std::string_view format, std::initializer_list<Arg> args) {
  std::string out;
  // The size reserved is only a guess: the format plus 16 bytes per argument.
  out.reserve(format.size() + 16 * args.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // A lone '%' at the very end gives "%!(NOVERB)" and stops the output.
    if (i + 1 >= format.size()) {
      out.append("%!(NOVERB)");
      break;
    }
    char verb = format[++i];
    if (verb == '%') {
      out.push_back('%');
      continue;
    }
    // The verb is used up even without an argument, so "%s %s" with one argument gives "only
    // %!s(MISSING)".
    if (next == args.end()) {
      out.append("%!").push_back(verb);
      out.append("(MISSING)");
      continue;
    }
    const Arg& a = *next++;
    switch (verb) {
      case 'v':
        a.appendDefault(out);
        break;
      // %s and %d behave like %v with no check of the kind, so %d on a text prints the text.
      case 's':
      case 'd':
        a.appendDefault(out);
        break;
      case 'q':
        // Only texts and errors are quoted; numbers and bools keep their default form.
        if (a.kind() == Arg::Kind::Text || a.kind() == Arg::Kind::Error) {
          appendQuoted(out, a.text_);
        } else {
          a.appendDefault(out);
        }
        break;
      default:
        out.append("%!").push_back(verb);
        out.push_back('(');
        a.appendDefault(out);
        out.push_back(')');
    }
  }
  return out;
}

std::string errnoText(int err) {
  std::string text = std::strerror(err);
  // glibc capitalises the first letter; the system's messages show it lower-case.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    // "No such file or directory" becomes "no such file or directory"; a message whose first two
    // letters are capitals keeps its case.
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

}  // namespace skelvane::strfmt
