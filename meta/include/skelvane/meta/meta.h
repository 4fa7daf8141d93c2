// Run-time type descriptions. Every C++ type has one immutable `Type`, found
// through `typeOf<T>()`. The JSON codec, the state file and the adapter
// framework read values only through these descriptions, as (type, address)
// pairs.
//
// Two types are the same type (`sameType`) when they have one description,
// or when both are references to the same type: a plain pointer and a
// std::shared_ptr to one record are one type, "*main.St", as their texts say.
// Copying a value from one place to another needs more, the very same
// description, since the two forms are held differently.
//
// How C++ types map to kinds and type texts:
//
//   C++ type                         kind      type text
//   the scalars of meta/scalars.h    Bool...   bool, int, string, float64, ...
//   meta::List<T>                    List      []T        (absent vs empty kept)
//   std::array<T, N>                 Array     [N]T
//   T* and std::shared_ptr<T>        Pointer   *T
//   std::map<std::string, V>         Map       map[string]V
//   an enumeration                   the kind of its underlying type (Other
//                                    when that is no scalar); its C++ name
//                                    as its text ("author::Code")
//   R (*)(A...), a lambda, a std::function or another object with one
//   call operator                    Func      func(A, ...) R
//   a record registered with SKELVANE_RECORD
//                                    Record    package.Name, or "struct { ... }"
//                                              when registered without a name
//   any other type                   Other     its C++ name ("char", "ns::Rec")
//
// An operation's parameter that is a C++ reference to a record (R&, const
// R&) or a pointer to const (const T*) is described as the plain pointer (R*,
// T*), and is bound to what such a pointer refers to when it is called; so
// is a plain pointer parameter given a std::shared_ptr. An operation's
// result of an enumeration is handed back as the scalar its kind stands for.
//
// A record's fields must be described all the way down (no Other inside, no
// enumeration), hold no raw pointer, and never hold the record itself, not
// even inside a list, array, map, reference or function type: SKELVANE_RECORD
// refuses each at build time. A registration sees only its own record's
// fields, so records that hold one another pass it: typeOf refuses them when
// they are first described, ending the process with exit code 1 after a line
// on standard error that names them.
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

#include "skelvane/meta/kind.h"
#include "skelvane/meta/scalars.h"

namespace skelvane::meta {

// A list that keeps the difference between absent (null) and empty ([]).
template <class T>
using List = std::optional<std::vector<T>>;

struct Type;
class Any;

// How an operation's parameter or result type is found: described only when
// asked for, so that a record's operations may take or give the record.
using TypeRef = const Type* (*)();

// A field's state tag, read once: "stateType", "stateType,sensitive" or
// "sensitive". Nothing is trimmed; a malformed tag keeps what its message needs.
struct StateTag {
  enum class Form : std::uint8_t {
    Valid,
    TooManyParts,  // three or more comma-separated parts
    BadSensitive,  // two parts, the second not exactly "sensitive"
  };
  Form form = Form::Valid;
  std::string_view stateType;   // empty when the tag names none
  bool sensitive = false;
  std::string_view secondPart;  // BadSensitive: the part after the comma

  static StateTag parse(std::string_view text);
};

// One field of a record, in declaration order. The tags are read once, when
// the record is described, and serve the codec and the model alike.
struct FieldEntry {
  FieldEntry(std::string_view name, std::string_view jsonTag, std::string_view stateTag, const Type* type,
             void* (*at)(void*));

  std::string_view name;       // program name
  std::string_view jsonTag;    // whole JSON tag text: name, then options such as ",omitempty"
  std::string_view stateTag;   // whole state tag text; empty when absent
  const Type* type = nullptr;  // value type
  void* (*at)(void* record) = nullptr;

  std::string_view jsonName;   // the JSON tag up to its first comma; may be empty
  std::string_view codecName;  // the name in JSON texts: jsonName, else the program name
  std::string quotedName;      // codecName written as a JSON string
  bool skipped = false;        // the JSON tag is exactly "-": never read or written
  bool omitEmpty = false;      // ",omitempty" among the JSON tag's options
  StateTag state;
};

// One operation of a record. `onPointer` tells an operation declared on a
// reference to the record (a non-const member function) from one declared on
// the record itself (a const member function).
struct Method {
  std::string_view name;
  bool onPointer = false;
  std::vector<TypeRef> params;   // besides the record it is called on
  std::vector<TypeRef> results;
  // Set only for the shape "no input, one text result" (std::string or
  // std::string_view, also by reference) of a member function that is
  // neither reference-qualified nor volatile.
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
  // Func: calls with the arguments, one described value per parameter, and
  // stores the result at `result`: a value of the result's type, or of the
  // underlying type of an enumeration over a scalar. An argument binds its
  // parameter when it has the parameter's own description or, for a
  // parameter described as a plain pointer, when it is a reference to the
  // same target in any form. False, calling nothing, when an argument cannot
  // be bound: any other value, or a C++ reference parameter given a
  // reference to nothing.
  bool (*call)(const void* fn, const Any* args, void* result) = nullptr;
};

struct Type {
  Kind kind = Kind::Bool;
  std::string text;                  // type text, such as "main.State" or "[]string"
  std::string_view package;          // named type: short package name
  std::string_view name;             // named type: its name as declared; empty otherwise
  const Type* elem = nullptr;        // List, Array, Pointer: element or target; Map: value
  std::size_t length = 0;            // Array
  std::vector<FieldEntry> fields;    // Record
  std::vector<Method> methods;       // Record
  std::vector<const Type*> params;   // Func
  std::vector<const Type*> results;  // Func
  Ops ops;

  bool isNamed() const { return !name.empty(); }
  bool isUnnamedRecord() const { return kind == Kind::Record && name.empty(); }
  const Method* method(std::string_view n, bool onPointer) const;

  static Type basic(Kind k, std::string text) {
    Type t;
    t.kind = k;
    t.text = std::move(text);
    return t;
  }
};

// Specialised for each record type by SKELVANE_RECORD, or by hand for a type
// described otherwise: `static Type describe();`.
template <class T>
struct Describe;

template <class T>
const Type* typeOf();

template <class T>
Ops valueOps();

// ---- building record descriptions ------------------------------------------------

namespace detail {

// The record's operation found by a field's description name: a member
// function of any shape, or a static one. Only the accepted shape, no input
// and a text result on a const or plain member, gets `callText`; the
// framework refuses every other shape with its message. A data member of
// that name is no operation.
template <auto Fn>
std::optional<Method> descriptionOperation(std::string_view name);

template <class P>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
  using record = R;
  using type = M;
};

// A field with the description operation found for it, if any.
struct FieldSpec {
  FieldEntry entry;
  std::optional<Method> desc;
};

template <class T>
consteval bool describedAsField();
template <class T>
consteval bool holdsRawPointer();
template <class R, class T>
consteval bool reaches();

template <auto Member>
FieldSpec field(std::string_view name, std::optional<Method> desc, std::string_view jsonTag = {},
                std::string_view stateTag = {}) {
  using R = typename MemberOf<decltype(Member)>::record;
  using M = typename MemberOf<decltype(Member)>::type;
  // The compiler names the record and the field in the lines that lead here.
  static_assert(!reaches<R, M>(),
                "a record cannot hold itself, not even inside a list, array, map, reference or function type: "
                "its description and its model would have no end");
  static_assert(reaches<R, M>() || !holdsRawPointer<M>(),
                "a field cannot hold a raw pointer: reading the state creates the records it refers to; "
                "hold the record in a std::shared_ptr");
  static_assert(reaches<R, M>() || describedAsField<M>(), "no description for this type");
  return {FieldEntry(name, jsonTag, stateTag, typeOf<M>(),
                     [](void* r) -> void* { return &(static_cast<R*>(r)->*Member); }),
          std::move(desc)};
}

// "struct { A int; B main.X }": the type text of a record without a name.
std::string unnamedRecordText(const std::vector<FieldEntry>& fields);

template <class R, class... Specs>
Type record(std::string_view package, std::string_view name, Specs... specs) {
  Type t = Type::basic(Kind::Record, {});
  t.package = package;
  t.name = name;
  [[maybe_unused]] auto add = [&t](FieldSpec& spec) {  // unused for a record without fields
    t.fields.push_back(std::move(spec.entry));
    if (spec.desc) t.methods.push_back(std::move(*spec.desc));
  };
  (add(specs), ...);
  t.text = name.empty() ? unnamedRecordText(t.fields) : std::string(package) + "." + std::string(name);
  t.ops = valueOps<R>();
  return t;
}

}  // namespace detail

// Registers a record: its C++ type, its package and name (an empty name makes
// an unnamed record), then one SKELVANE_FIELD per field in declaration order.
// Use it at global scope, after the record's definition:
//
//   SKELVANE_RECORD(results::comparison, "main", "comparison",
//                   SKELVANE_FIELD(Path, "path,omitempty", "optional"));
#define SKELVANE_RECORD(CppType, package, name, ...)                                                          \
  template <>                                                                                                 \
  struct skelvane::meta::Describe<CppType> {                                                                  \
    using Self = CppType;                                                                                     \
    static ::skelvane::meta::Type describe() {                                                                \
      return ::skelvane::meta::detail::record<Self>(package, name __VA_OPT__(, ) __VA_ARGS__);                \
    }                                                                                                         \
  }

// One field: the member, whose name is the field's program name, then the
// JSON tag text and the state tag text when it has them. The field's
// description operation, `<member>Desc`, is found by its name when the record
// declares one.
#define SKELVANE_FIELD(member, ...)                                                                           \
  ::skelvane::meta::detail::field<&Self::member>(                                                             \
      #member,                                                                                                \
      [](auto* record) -> std::optional<::skelvane::meta::Method> {                                           \
        using Record = std::remove_pointer_t<decltype(record)>;                                               \
        if constexpr (requires { &Record::member##Desc; }) {                                                  \
          return ::skelvane::meta::detail::descriptionOperation<&Record::member##Desc>(#member "Desc");       \
        } else {                                                                                              \
          return std::nullopt;                                                                                \
        }                                                                                                     \
      }(static_cast<Self*>(nullptr)) __VA_OPT__(, ) __VA_ARGS__)

// ---- values of any type ----------------------------------------------------------------

// A value of any type together with its description, owning a copy of it.
class Any {
 public:
  Any() = default;
  template <class T>
  static Any of(T value) {
    Any a;
    a.type_ = typeOf<T>();
    a.value_ = std::make_shared<T>(std::move(value));
    return a;
  }
  // A described value owned elsewhere.
  static Any ref(const Type* type, void* ptr) {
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
bool isEmptyValue(const Type* t, const void* v);

// Whether two descriptions denote one type (see the top of this file).
bool sameType(const Type* a, const Type* b);

}  // namespace skelvane::meta

#include "skelvane/meta/type_of.h"
