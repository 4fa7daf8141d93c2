// The kinds of values that type descriptions tell apart.
#pragma once

#include <cstdint>

namespace skelvane::meta {

enum class Kind : std::uint8_t {
  Bool, Int, Int8, Int16, Int32, Int64, Uint8, Uint16, Uint32, Uint64,
  Float32, Float64, String, TextView, RawString, EscapedText, List, Array, Pointer, Map, Record, Func,
  Other,  // a type without a description of its own, such as char or an unregistered record
};

}  // namespace skelvane::meta
