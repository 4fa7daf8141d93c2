// Run-time type descriptions. Every C++ type that a record's field table
// names has one immutable `Type`, found through `TypeOf<T>()`; two types are
// the same type exactly when their descriptions have the same address. The
// JSON codec, the state file and the adapter framework read values only
// through these descriptions, as (type, address) pairs.
//
// How C++ types map to kinds and type texts:
//
//   C++ type                         kind      type text
//   bool                             Bool      bool
//   std::int64_t                     Int       int        (the system's integer)
//   long long                        Int64     int64
//   int / short / signed char        Int32/16/8 int32 / int16 / int8
//   std::uint64_t / unsigned ...     Uint64..  uint64 / uint32 / uint16 / uint8
//   double / float                   Float64/32 float64 / float32
//   std::string                      String    string
//   std::string_view                 TextView  string     (text owned elsewhere; see jsonio)
//   meta::List<T>                    List      []T        (absent vs empty kept)
//   std::array<T, N>                 Array     [N]T
//   T* and std::shared_ptr<T>        Pointer   *T
//   std::map<std::string, V>         Map       map[string]V
//   R (*)(A...)                      Func      func(A, ...) R
//   a described record               Record    package.Name
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace meta {

// A list that keeps the difference between absent (null) and empty ([]).
template <class T>
using List = std::optional<std::vector<T>>;

enum class Kind : std::uint8_t {
  Bool, Int, Int8, Int16, Int32, Int64, Uint8, Uint16, Uint32, Uint64,
  Float32, Float64, String, TextView, List, Array, Pointer, Map, Record, Func,
};

struct Type;

// One field of a record, in declaration order.
struct FieldEntry {
  std::string_view name;      // program name
  std::string_view jsonTag;   // whole JSON tag text: name, then options such as ",omitempty"
  std::string_view stateTag;  // state tag text; empty when absent
  const Type* type = nullptr; // value type
  void* (*at)(void* record) = nullptr;

  // The name the state file uses: the tag's name, else the program name.
  std::string_view codecName() const;
  bool codecSkipped() const { return jsonTag == "-"; }
  bool omitEmpty() const;
};

// One operation of a record. `onPointer` tells an operation declared on a
// reference to the record (a non-const member function) from one declared on
// the record itself (a const member function).
struct Method {
  std::string_view name;
  bool onPointer = false;
  std::vector<const Type*> params;   // besides the record it is called on
  std::vector<const Type*> results;
  // Set exactly for the shape "no input, one result whose type text is
  // \"string\"" (std::string or std::string_view, also by reference).
  std::string (*callText)(void* record) = nullptr;
};

// Operations on values of one type; which ones are set depends on the kind.
struct Ops {
  void* (*create)() = nullptr;            // a new zero value
  void (*destroy)(void*) = nullptr;
  void (*reset)(void*) = nullptr;         // back to the zero value
  void (*assign)(void* dst, const void* src) = nullptr;
  // List
  bool (*isNull)(const void*) = nullptr;
  void (*setNull)(void*) = nullptr;
  std::size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, std::size_t) = nullptr;  // also makes the list present
  void (*reserve)(void*, std::size_t) = nullptr;
  void* (*index)(void*, std::size_t) = nullptr;  // List and Array
  // Pointer
  void* (*target)(const void*) = nullptr;        // nullptr when it refers to nothing
  void* (*makeTarget)(void*) = nullptr;          // creates the target when absent; nullptr if it cannot
  // Map with text keys, visited in byte order of the keys
  void (*forEach)(const void*, const std::function<void(std::string_view, const void*)>&) = nullptr;
  // Func: calls with argument addresses, stores the result at `result`
  void (*call)(const void* fn, void* const* args, void* result) = nullptr;
};

struct Type {
  Kind kind = Kind::Bool;
  std::string text;                 // type text, such as "main.State" or "[]string"
  std::string_view package;         // named record: short package name
  std::string_view name;            // named record: its name as declared
  const Type* elem = nullptr;       // List, Array, Pointer: element or target; Map: value
  std::size_t length = 0;           // Array
  std::vector<FieldEntry> fields;        // Record
  std::vector<Method> methods;      // Record
  std::vector<const Type*> params;  // Func
  std::vector<const Type*> results; // Func
  Ops ops;

  const Method* method(std::string_view n, bool onPointer) const;

  static Type Basic(Kind k, std::string text) {
    Type t;
    t.kind = k;
    t.text = std::move(text);
    return t;
  }
};

// Specialise for each record type: `static Type describe();` built with Record().
template <class T>
struct Describe;

template <class T>
const Type* TypeOf();

// ---- building record descriptions ----------------------------------------

namespace detail {
// A field or an operation, tagged with the record it belongs to.
template <class T>
struct FieldSpec {
  FieldEntry field;
};
template <class T>
struct MethodSpec {
  Method method;
};

template <class P>
struct ClassOfT;
template <class R, class M>
struct ClassOfT<M R::*> {
  using type = R;
  using member = M;
};
template <class P>
using ClassOf = typename ClassOfT<P>::type;
}  // namespace detail

// A field: program name, member, JSON tag text, state tag text.
template <auto Member>
auto Field(std::string_view name, std::string_view jsonTag, std::string_view stateTag = {}) {
  using R = detail::ClassOf<decltype(Member)>;
  using M = typename detail::ClassOfT<decltype(Member)>::member;
  return detail::FieldSpec<R>{
      {name, jsonTag, stateTag, TypeOf<M>(), [](void* r) -> void* { return &(static_cast<R*>(r)->*Member); }}};
}

namespace detail {
template <class... A>
std::vector<const Type*> typesOf() {
  return {TypeOf<std::remove_cvref_t<A>>()...};
}
template <class Res>
std::vector<const Type*> resultsOf() {
  if constexpr (std::is_void_v<Res>) {
    return {};
  } else {
    return {TypeOf<std::remove_cvref_t<Res>>()};
  }
}
// The C++ types whose type text is "string".
template <class T>
constexpr bool isText = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

template <auto Fn, class R, class Res, class... A>
std::string (*textCaller())(void*) {
  if constexpr (sizeof...(A) == 0 && isText<std::remove_cvref_t<Res>>) {
    // Copied while the record lives: a view may point into it.
    return [](void* r) -> std::string { return std::string((static_cast<R*>(r)->*Fn)()); };
  } else {
    return nullptr;
  }
}
template <auto Fn>
struct MethodTraits;
template <class R, class Res, class... A, Res (R::*Fn)(A...) const>
struct MethodTraits<Fn> {
  using Record = R;
  static Method make(std::string_view name) {
    return {name, false, typesOf<A...>(), resultsOf<Res>(), textCaller<Fn, R, Res, A...>()};
  }
};
template <class R, class Res, class... A, Res (R::*Fn)(A...)>
struct MethodTraits<Fn> {
  using Record = R;
  static Method make(std::string_view name) {
    return {name, true, typesOf<A...>(), resultsOf<Res>(), textCaller<Fn, R, Res, A...>()};
  }
};
}  // namespace detail

// An operation: a const member function is declared on the record, a
// non-const one on a reference to it.
template <auto Fn>
auto Operation(std::string_view name) {
  using R = typename detail::MethodTraits<Fn>::Record;
  return detail::MethodSpec<R>{detail::MethodTraits<Fn>::make(name)};
}

template <class T>
Ops valueOps();

// Record<T>("main", "Automation", Field<...>(...), Operation<...>(...))
template <class T, class... Parts>
Type Record(std::string_view package, std::string_view name, Parts... parts) {
  Type t = Type::Basic(Kind::Record, std::string(package) + "." + std::string(name));
  t.package = package;
  t.name = name;
  auto add = [&t](auto part) {
    if constexpr (std::is_same_v<decltype(part), detail::FieldSpec<T>>) {
      t.fields.push_back(part.field);
    } else {
      static_assert(std::is_same_v<decltype(part), detail::MethodSpec<T>>,
                    "a part of a record must be a Field or an Operation of that record");
      t.methods.push_back(std::move(part.method));
    }
  };
  (add(std::move(parts)), ...);
  t.ops = valueOps<T>();
  return t;
}

// ---- values of any type ------------------------------------------------------

// A value together with its description, owning a copy of it.
class Any {
 public:
  Any() = default;
  template <class T>
  static Any Of(T value) {
    Any a;
    a.type_ = TypeOf<T>();
    a.value_ = std::make_shared<T>(std::move(value));
    return a;
  }
  // A described value owned elsewhere.
  static Any Ref(const Type* type, void* ptr) {
    Any a;
    a.type_ = type;
    a.value_ = std::shared_ptr<void>(ptr, [](void*) {});
    return a;
  }
  bool empty() const { return type_ == nullptr; }
  const Type* type() const { return type_; }
  void* ptr() const { return value_.get(); }

 private:
  const Type* type_ = nullptr;
  std::shared_ptr<void> value_;
};

// Whether a value of this type is "empty" for the ",omitempty" option.
bool IsEmptyValue(const Type* t, const void* v);

}  // namespace meta

#include "meta/type_of.h"
