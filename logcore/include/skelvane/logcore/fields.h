// Entry fields: a map from text to a small value of one of a few kinds.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "skelvane/strfmt/strfmt.h"

namespace skelvane::logcore {

// One field value: a text, an integer, a switch, a number or an error.
class Value {
 public:
  using Storage = std::variant<std::string, std::int64_t, bool, double, strfmt::Error>;

  Value() = default;
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(bool b) : v_(b) {}
  Value(strfmt::Error e) : v_(std::move(e)) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && (std::signed_integral<T> || sizeof(T) < sizeof(std::int64_t)))
  Value(T i) : v_(static_cast<std::int64_t>(i)) {}
  template <std::floating_point T>
  Value(T d) : v_(static_cast<double>(d)) {}

  const Storage& storage() const { return v_; }
  // The text when the value is one, else null.
  const std::string* text() const { return std::get_if<std::string>(&v_); }
  // The value as a message-building argument; it refers into this value.
  strfmt::Arg arg() const;
  // Appends the value's default text form (an error gives its message).
  void appendText(std::string& out) const { arg().appendDefault(out); }

 private:
  Storage v_;
};

// Keys in byte order; lookup by string_view without building a string.
using Fields = std::map<std::string, Value, std::less<>>;

}  // namespace skelvane::logcore
