// The C++ templates that are described as lists, fixed-length arrays, shared
// references and maps, with their element types.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace skelvane::meta {
namespace detail {

template <class T> struct IsList : std::false_type {};
template <class T> struct IsList<std::optional<std::vector<T>>> : std::true_type { using elem = T; };
template <class T> struct IsArray : std::false_type {};
template <class T, std::size_t N> struct IsArray<std::array<T, N>> : std::true_type { using elem = T; static constexpr std::size_t n = N; };
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type { using elem = T; };
template <class T> struct IsMap : std::false_type {};
template <class V> struct IsMap<std::map<std::string, V>> : std::true_type { using elem = V; };

template <class T>
inline constexpr bool isContainer = IsList<T>::value || IsArray<T>::value || IsShared<T>::value || IsMap<T>::value;

// The element, target or value type of a container.
template <class T>
using ElementOf = typename std::conditional_t<
    IsList<T>::value, IsList<T>,
    std::conditional_t<IsArray<T>::value, IsArray<T>, std::conditional_t<IsShared<T>::value, IsShared<T>, IsMap<T>>>>::elem;

}  // namespace detail
}  // namespace skelvane::meta
