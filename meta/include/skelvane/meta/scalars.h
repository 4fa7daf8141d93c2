// The one table of the C++ types that are described as scalars: each row
// gives the C++ type, its kind and its type text. Everything that needs to
// know which C++ type stands behind a scalar kind (type texts, the empty
// test, reading and writing numbers) goes through this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "skelvane/jsontext/escaped.h"
#include "skelvane/meta/kind.h"

namespace skelvane::meta {

// A string literal usable as a template argument.
template <std::size_t N>
struct Literal {
  char chars[N]{};
  constexpr Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

template <class T, Kind K, Literal Text>
struct ScalarRow {
  using type = T;
  static constexpr Kind kind = K;
  static constexpr std::string_view text = Text.view();
};

template <class... Rows>
struct ScalarTable {};

//                  C++ type          kind             type text
using Scalars = ScalarTable<
    ScalarRow<std::string,      Kind::String,   "string">,
    ScalarRow<std::string_view, Kind::TextView, "string">,  // text owned elsewhere (see jsonio)
    ScalarRow<jsontext::RawString,   Kind::RawString,   "string">,  // kept escaped as read (see jsontext/escaped.h)
    ScalarRow<jsontext::EscapedText, Kind::EscapedText, "string">,  // kept escaped for writing
    ScalarRow<std::int64_t,     Kind::Int,      "int">,     // the system's integer
    ScalarRow<bool,             Kind::Bool,     "bool">,
    ScalarRow<long long,        Kind::Int64,    "int64">,
    ScalarRow<int,              Kind::Int32,    "int32">,
    ScalarRow<short,            Kind::Int16,    "int16">,
    ScalarRow<signed char,      Kind::Int8,     "int8">,
    ScalarRow<std::uint64_t,    Kind::Uint64,   "uint64">,
    ScalarRow<unsigned,         Kind::Uint32,   "uint32">,
    ScalarRow<unsigned short,   Kind::Uint16,   "uint16">,
    ScalarRow<unsigned char,    Kind::Uint8,    "uint8">,
    ScalarRow<double,           Kind::Float64,  "float64">,
    ScalarRow<float,            Kind::Float32,  "float32">>;

namespace detail {
template <class T, class... Rows>
consteval std::size_t rowIndex(ScalarTable<Rows...>) {
  std::size_t i = 0;
  std::size_t found = sizeof...(Rows);
  ((found = found == sizeof...(Rows) && std::is_same_v<T, typename Rows::type> ? i : found, ++i), ...);
  return found;
}
template <class T, class... Rows>
constexpr bool inTable(ScalarTable<Rows...>) {
  return rowIndex<T>(ScalarTable<Rows...>{}) < sizeof...(Rows);
}
template <class T, class... Rows>
auto rowOf(ScalarTable<Rows...>) -> std::tuple_element_t<rowIndex<T>(ScalarTable<Rows...>{}), std::tuple<Rows...>>;

template <class F, class... Rows>
bool visitRows(Kind k, F& f, ScalarTable<Rows...>) {
  return ((k == Rows::kind ? (f(std::type_identity<typename Rows::type>{}), true) : false) || ...);
}
}  // namespace detail

// An enumeration whose underlying type is in the table has that row's kind
// (one over std::int64_t is of the kind int) and its own type text. Where its
// value crosses a description, as an operation's result, it is handed over as
// that underlying type, the C++ type that the kind stands for.
template <class T>
consteval bool isScalarEnum() {
  if constexpr (std::is_enum_v<T>) {
    return detail::inTable<std::underlying_type_t<T>>(Scalars{});
  } else {
    return false;
  }
}

// The C++ types whose type text is "string".
template <class T>
inline constexpr bool isText = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

// Whether T is described as a scalar, and its row.
template <class T>
inline constexpr bool isScalar = detail::inTable<T>(Scalars{});
template <class T>
using ScalarRowOf = decltype(detail::rowOf<T>(Scalars{}));

// Calls f(std::type_identity<T>{}) with the C++ type T of the scalar kind k.
// Returns false, calling nothing, when k is not a scalar kind.
template <class F>
bool visitScalar(Kind k, F&& f) {
  return detail::visitRows(k, f, Scalars{});
}

}  // namespace skelvane::meta
