// typeOf<T>(): the one description of each C++ type, made on first use.
#pragma once

#include <charconv>
#include <typeinfo>

#include "skelvane/meta/callable.h"
#include "skelvane/meta/containers.h"

namespace skelvane::meta {
namespace detail {

// Whether values of T can be a record's field: described all the way down by
// a table of their own (a record, a scalar, lists, arrays, maps and shared
// references of such, a function pointer). A type without one is described
// only as a value of another kind, for the state or the work function.
template <class T>
consteval bool describedAsField() {
  if constexpr (requires { Describe<T>::describe(); }) {
    return true;
  } else if constexpr (isContainer<T>) {
    return describedAsField<ElementOf<T>>();
  } else if constexpr (FreeFn<T>::known) {
    return true;
  } else if constexpr (std::is_pointer_v<T>) {
    return describedAsField<std::remove_cv_t<std::remove_pointer_t<T>>>();
  } else {
    return isScalar<T>;
  }
}

// Whether a raw pointer to a value stands anywhere in T. Reading JSON into a
// reference that refers to nothing creates its record, which a raw pointer
// cannot own.
template <class T>
consteval bool holdsRawPointer() {
  if constexpr (isContainer<T>) {
    return holdsRawPointer<ElementOf<T>>();
  } else {
    return std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>;
  }
}

// Whether T is R or holds or names R: inside lists, arrays, maps and
// references, or as a parameter or the result of a function type. A record
// field of such a type makes the record's description need itself.
template <class R, class T>
consteval bool reaches() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, R>) {
    return true;
  } else if constexpr (isContainer<U>) {
    return reaches<R, ElementOf<U>>();
  } else if constexpr (FreeFn<U>::known) {
    return []<class... A>(Pack<A...>) {
      return (reaches<R, std::remove_cvref_t<A>>() || ...);
    }(typename FreeFn<U>::Params{}) || reaches<R, std::remove_cvref_t<typename FreeFn<U>::Result>>();
  } else if constexpr (std::is_pointer_v<U>) {
    return reaches<R, std::remove_pointer_t<U>>();
  } else {
    return false;
  }
}

// The C++ name of a type, the type text of a type without a description.
std::string cxxName(const std::type_info& type);
template <class T>
std::string cxxNameOf() {
  if constexpr (requires { sizeof(T); } || std::is_function_v<T>) {
    return cxxName(typeid(T));
  } else {
    // An incomplete type has no type_info of its own; a pointer to it has.
    std::string name = cxxName(typeid(T*));
    if (name.ends_with('*')) name.pop_back();
    return name;
  }
}

// Marks a type as being described for as long as its description is being
// made: `mark` holds its place in the chain of records being described, plus
// one; a record (`name` not empty) joins that chain.
class Describing {
 public:
  Describing(std::size_t& mark, std::string name);
  ~Describing();
  Describing(const Describing&) = delete;
  Describing& operator=(const Describing&) = delete;

 private:
  std::size_t& mark_;
  bool joined_;
};

// Ends the process with exit code 1 after one line on standard error that
// names the records from the mark of the type described a second time on:
// the first of them holds itself through the others.
[[noreturn]] void refuseHoldingItself(std::size_t mark);

template <auto Fn>
std::optional<Method> descriptionOperation(std::string_view name) {
  using F = decltype(Fn);
  if constexpr (std::is_member_object_pointer_v<F>) {
    return std::nullopt;
  } else if constexpr (std::is_member_function_pointer_v<F> && MemberFn<F>::known) {
    using M = MemberFn<F>;
    Method m{name, !M::onRecord, paramTypeRefs(typename M::Params{}), resultTypeRefs<typename M::Result>(), nullptr};
    if constexpr (M::plain && std::is_same_v<typename M::Params, Pack<>> &&
                  isText<std::remove_cvref_t<typename M::Result>>) {
      // Copied while the record lives: a view may point into it.
      m.callText = [](void* r) -> std::string { return std::string((static_cast<typename M::Class*>(r)->*Fn)()); };
    }
    return m;
  } else if constexpr (FreeFn<F>::known) {
    // A static member function, called on no record.
    return Method{name, false, paramTypeRefs(typename FreeFn<F>::Params{}),
                  resultTypeRefs<typename FreeFn<F>::Result>(), nullptr};
  } else {
    return Method{name, false, {}, {}, nullptr};  // a C variadic function
  }
}

template <class T>
Type makeType() {
  if constexpr (requires { Describe<T>::describe(); }) {
    return Describe<T>::describe();
  } else if constexpr (IsList<T>::value) {
    using E = typename IsList<T>::elem;
    const Type* e = typeOf<E>();
    Type t = Type::basic(Kind::List, "[]" + e->text);
    t.elem = e;
    t.ops = valueOps<T>();
    t.ops.isNull = [](const void* v) { return !static_cast<const T*>(v)->has_value(); };
    t.ops.setNull = [](void* v) { static_cast<T*>(v)->reset(); };
    t.ops.size = [](const void* v) {
      auto* l = static_cast<const T*>(v);
      return l->has_value() ? (*l)->size() : std::size_t{0};
    };
    if constexpr (requires { ::new E(); }) {
      t.ops.resize = [](void* v, std::size_t n) {
        auto* l = static_cast<T*>(v);
        if (!l->has_value()) l->emplace();
        (*l)->resize(n);
      };
    }
    t.ops.reserve = [](void* v, std::size_t n) {
      auto* l = static_cast<T*>(v);
      if (!l->has_value()) l->emplace();
      (*l)->reserve(n);
    };
    t.ops.index = [](void* v, std::size_t i) -> void* { return &(**static_cast<T*>(v))[i]; };
    return t;
  } else if constexpr (IsArray<T>::value) {
    const Type* e = typeOf<typename IsArray<T>::elem>();
    Type t = Type::basic(Kind::Array, "[" + std::to_string(IsArray<T>::n) + "]" + e->text);
    t.elem = e;
    t.length = IsArray<T>::n;
    t.ops = valueOps<T>();
    t.ops.index = [](void* v, std::size_t i) -> void* { return &(*static_cast<T*>(v))[i]; };
    return t;
  } else if constexpr (IsShared<T>::value) {
    using E = typename IsShared<T>::elem;
    const Type* e = typeOf<E>();
    Type t = Type::basic(Kind::Pointer, "*" + e->text);
    t.elem = e;
    t.ops = valueOps<T>();
    t.ops.target = [](const void* v) -> void* { return static_cast<const T*>(v)->get(); };
    t.ops.makeTarget = [](void* v) -> void* {
      auto* p = static_cast<T*>(v);
      if constexpr (requires { ::new E(); }) {
        if (!*p) *p = std::make_shared<E>();
      }
      return p->get();
    };
    return t;
  } else if constexpr (FreeFn<T>::known) {
    return callableType<T, false, typename FreeFn<T>::Result>(typename FreeFn<T>::Params{});
  } else if constexpr (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>) {
    using E = std::remove_cv_t<std::remove_pointer_t<T>>;
    const Type* e = typeOf<E>();
    Type t = Type::basic(Kind::Pointer, "*" + e->text);
    t.elem = e;
    t.ops = valueOps<T>();
    t.ops.target = [](const void* v) -> void* { return const_cast<E*>(*static_cast<const T*>(v)); };
    t.ops.makeTarget = [](void* v) -> void* { return const_cast<E*>(*static_cast<T*>(v)); };
    return t;
  } else if constexpr (IsMap<T>::value) {
    using V = typename IsMap<T>::elem;
    const Type* e = typeOf<V>();
    Type t = Type::basic(Kind::Map, "map[string]" + e->text);
    t.elem = e;
    t.ops = valueOps<T>();
    t.ops.size = [](const void* v) { return static_cast<const T*>(v)->size(); };
    t.ops.forEach = [](const void* v, const std::function<void(std::string_view, const void*)>& f) {
      for (const auto& [k, val] : *static_cast<const T*>(v)) f(k, &val);
    };
    return t;
  } else if constexpr (isScalar<T>) {
    using Row = ScalarRowOf<T>;
    Type t = Type::basic(Row::kind, std::string(Row::text));
    t.ops = valueOps<T>();
    return t;
  } else if constexpr (CallableObject<T>) {
    using Call = MemberFn<decltype(&T::operator())>;
    return callableType<T, Call::rvalue, typename Call::Result>(typename Call::Params{});
  } else if constexpr (std::is_enum_v<T>) {
    Kind kind = Kind::Other;
    if constexpr (isScalarEnum<T>()) kind = ScalarRowOf<std::underlying_type_t<T>>::kind;
    Type t = Type::basic(kind, cxxNameOf<T>());
    t.ops = valueOps<T>();
    return t;
  } else {
    // No description of its own: a kind of its own, named as C++ names it.
    Type t = Type::basic(Kind::Other, cxxNameOf<T>());
    t.ops = valueOps<T>();
    return t;
  }
}

}  // namespace detail

// Each operation only where T allows it: a value handed over as any value (a
// capturing lambda, say) may be neither made nor copied.
template <class T>
Ops valueOps() {
  Ops o;
  if constexpr (requires { sizeof(T); } && std::is_object_v<T>) {
    if constexpr (std::is_default_constructible_v<T>) {
      o.create = []() -> void* { return new T{}; };
      if constexpr (std::is_move_assignable_v<T>) o.reset = [](void* v) { *static_cast<T*>(v) = T{}; };
    }
    if constexpr (std::is_destructible_v<T>) o.destroy = [](void* v) { delete static_cast<T*>(v); };
    if constexpr (std::is_copy_assignable_v<T>) {
      o.assign = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
    }
  }
  return o;
}

template <class T>
const Type* typeOf() {
  // A description that needs itself (records that hold one another) is
  // refused here rather than entered a second time. The process has one
  // thread, so no other can be describing T meanwhile.
  static std::size_t describing = 0;
  if (describing != 0) detail::refuseHoldingItself(describing);
  static const Type type = [] {
    std::string record;
    if constexpr (requires { Describe<T>::describe(); }) record = detail::cxxNameOf<T>();
    const detail::Describing mark(describing, std::move(record));
    return detail::makeType<T>();
  }();
  return &type;
}

}  // namespace skelvane::meta
