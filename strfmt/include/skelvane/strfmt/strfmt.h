// Go-style message building: the default text form of values, sprint spacing,
// sprintf with the verbs this system uses (%s %v %q %d %%), and %q quoting.
#pragma once

#include <cerrno>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace skelvane::strfmt {

// A failure travels as a value whose text is the finished message.
struct Error {
  std::string message;
};
using MaybeError = std::optional<Error>;

// One argument of sprint/sprintf, reduced to the forms the formatter knows.
class Arg {
 public:
  enum class Kind { Text, Int, Uint, Bool, Float, Error };

  Arg(std::string_view s) : kind_(Kind::Text), text_(s) {}
  Arg(const std::string& s) : kind_(Kind::Text), text_(s) {}
  Arg(const char* s) : kind_(Kind::Text), text_(s) {}
  Arg(const Error& e) : kind_(Kind::Error), text_(e.message) {}
  Arg(bool b) : kind_(Kind::Bool), int_(b) {}
  template <std::signed_integral T>
  Arg(T v) : kind_(Kind::Int), int_(v) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  Arg(T v) : kind_(Kind::Uint), uint_(v) {}
  template <std::floating_point T>
  Arg(T v) : kind_(Kind::Float), float_(static_cast<double>(v)) {}

  Kind kind() const { return kind_; }
  bool isText() const { return kind_ == Kind::Text; }
  // The value's default text form (%v).
  void appendDefault(std::string& out) const;

 private:
  friend std::string sprintf(std::string_view, std::initializer_list<Arg>);
  Kind kind_;
  std::string_view text_;
  std::int64_t int_ = 0;
  std::uint64_t uint_ = 0;
  double float_ = 0;
};

// Operands' default forms run together, with a blank between two neighbours
// of which neither is a text.
std::string sprint(std::initializer_list<Arg> args);

// printf-style building with %s, %v, %q, %d and %%. A verb without an
// argument gives "%!v(MISSING)"; an unknown verb "%!x(" + value + ")".
std::string sprintf(std::string_view format, std::initializer_list<Arg> args);

// Double-quoted text with Go escaping: backslash before quotation mark and
// backslash, \a \b \f \n \r \t \v, \xNN for invalid UTF-8 and other control
// bytes, \uNNNN or \UNNNNNNNN for other non-printable characters.
std::string quote(std::string_view s);
void appendQuoted(std::string& out, std::string_view s);

// The lower-case text of an errno value, as the system's messages show it
// ("no such file or directory").
std::string errnoText(int err);

// Runs `step` and gives its error. Running out of memory fails the step that
// meets it, never the process: the step gives the error "cannot allocate
// memory" (the text of ENOMEM), and what it allocated is given back.
template <class Step>
MaybeError catchOutOfMemory(Step&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return Error{errnoText(ENOMEM)};
  }
}

}  // namespace skelvane::strfmt
