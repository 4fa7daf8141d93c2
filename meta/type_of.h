// typeOf<T>(): the one description of each C++ type, made on first use.
#pragma once

#include <charconv>

namespace meta {
namespace detail {

// IsList matches only an optional vector, so an absent list (nullopt) and a present but empty one
// are different values that the list operations below keep apart.
template <class T> struct IsList : std::false_type {};
template <class T> struct IsList<std::optional<std::vector<T>>> : std::true_type { using elem = T; };
template <class T> struct IsArray : std::false_type {};
template <class T, std::size_t N> struct IsArray<std::array<T, N>> : std::true_type { using elem = T; static constexpr std::size_t n = N; };
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type { using elem = T; };
template <class T> struct IsMap : std::false_type {};
template <class V> struct IsMap<std::map<std::string, V>> : std::true_type { using elem = V; };
template <class T> struct IsFunc : std::false_type {};
// IsFunc matches only plain function pointers; makeType tests it before the general pointer
// branch, so a function pointer is never described as a pointer to a pointee.
template <class R, class... A> struct IsFunc<R (*)(A...)> : std::true_type {};

// For parameter texts "a" and "b" and one result text "c", the text is "func(a, b) c"; with zero
// or several results nothing follows the closing parenthesis.
template <class R, class... A>
Type funcType() {
  Type t = Type::basic(Kind::Func, {});
  t.params = typesOf<A...>();
  t.results = resultsOf<R>();
  t.text = "func(";
  for (std::size_t i = 0; i < t.params.size(); ++i) {
    if (i > 0) t.text += ", ";
    t.text += t.params[i]->text;
  }
  t.text += ")";
  if (t.results.size() == 1) t.text += " " + t.results[0]->text;
  return t;
}

// The branches are tried in order at compile time, so a Describe specialisation wins over every
// structural match below it.
template <class T>
Type makeType() {
  if constexpr (requires { Describe<T>::describe(); }) {
    return Describe<T>::describe();
  } else if constexpr (IsList<T>::value) {
    using E = typename IsList<T>::elem;
    // The element is fetched through typeOf, so elem points at that type's single static
    // description, which lives until the program ends.
    const Type* e = typeOf<E>();
    Type t = Type::basic(Kind::List, "[]" + e->text);
    t.elem = e;
    t.ops = valueOps<T>();
    // An absent list reports null and size 0; resize and reserve first create the vector, so
    // either call turns an absent list into a present one.
    t.ops.isNull = [](const void* v) { return !static_cast<const T*>(v)->has_value(); };
    t.ops.setNull = [](void* v) { static_cast<T*>(v)->reset(); };
    t.ops.size = [](const void* v) {
      auto* l = static_cast<const T*>(v);
      return l->has_value() ? (*l)->size() : std::size_t{0};
    };
    t.ops.resize = [](void* v, std::size_t n) {
      auto* l = static_cast<T*>(v);
      if (!l->has_value()) l->emplace();
      (*l)->resize(n);
    };
    t.ops.reserve = [](void* v, std::size_t n) {
      auto* l = static_cast<T*>(v);
      if (!l->has_value()) l->emplace();
      (*l)->reserve(n);
    };
    // This requires a present list and i below its size, as set by resize.
    t.ops.index = [](void* v, std::size_t i) -> void* { return &(**static_cast<T*>(v))[i]; };
    return t;
  } else if constexpr (IsArray<T>::value) {
    const Type* e = typeOf<typename IsArray<T>::elem>();
    // For a std::array of 3 elements whose text is "x", the text is "[3]x".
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
    // target gives null for an empty shared_ptr; makeTarget gives a default-made E on first use
    // and the existing one after that.
    t.ops.target = [](const void* v) -> void* { return static_cast<const T*>(v)->get(); };
    t.ops.makeTarget = [](void* v) -> void* {
      auto* p = static_cast<T*>(v);
      if (!*p) *p = std::make_shared<E>();
      return p->get();
    };
    return t;
  } else if constexpr (std::is_pointer_v<T> && IsFunc<T>::value) {
    // T{} is a null function pointer, used only so the lambda can deduce R and A.
    return []<class R, class... A>(R (*)(A...)) {
      Type t = funcType<R, A...>();
      t.ops = valueOps<T>();
      t.ops.isNull = [](const void* v) { return *static_cast<const T*>(v) == nullptr; };
      // args holds one pointer per parameter, in order; the braced initialiser evaluates arg()
      // left to right, so args[0] feeds the first parameter. result must point at an R, and it is
      // ignored when R is void.
      t.ops.call = [](const void* fn, void* const* args, void* result) {
        auto f = *static_cast<const T*>(fn);
        std::size_t i = 0;
        auto arg = [&]<class X>(std::type_identity<X>) -> X& { return *static_cast<std::remove_cvref_t<X>*>(args[i++]); };
        if constexpr (std::is_void_v<R>) {
          (void)result;
          std::apply(f, std::tuple<A...>{arg(std::type_identity<A>{})...});
        } else {
          *static_cast<R*>(result) = std::apply(f, std::tuple<A...>{arg(std::type_identity<A>{})...});
        }
      };
      return t;
    }(T{});
  } else if constexpr (std::is_pointer_v<T>) {
    using E = std::remove_cv_t<std::remove_pointer_t<T>>;
    const Type* e = typeOf<E>();
    Type t = Type::basic(Kind::Pointer, "*" + e->text);
    t.elem = e;
    t.ops = valueOps<T>();
    // Unlike the shared_ptr case, makeTarget never allocates: it returns the current pointee, null
    // included, with const removed.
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
    // std::map visits its keys in sorted order, so forEach does too.
    t.ops.forEach = [](const void* v, const std::function<void(std::string_view, const void*)>& f) {
      for (const auto& [k, val] : *static_cast<const T*>(v)) f(k, &val);
    };
    return t;
  } else {
    // Any other type must be a scalar; otherwise the build stops with this message.
    static_assert(isScalar<T>, "no description for this type");
    using Row = ScalarRowOf<T>;
    Type t = Type::basic(Row::kind, std::string(Row::text));
    t.ops = valueOps<T>();
    return t;
  }
}

}  // namespace detail

// These are the lifetime and copy operations that every kind shares, and each branch adds its own
// on top. They need T to be default-constructible and copy-assignable.
template <class T>
Ops valueOps() {
  Ops o;
  o.create = []() -> void* { return new T{}; };
  o.destroy = [](void* v) { delete static_cast<T*>(v); };
  o.reset = [](void* v) { *static_cast<T*>(v) = T{}; };
  o.assign = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
  return o;
}

template <class T>
const Type* typeOf() {
  // A function-local static is built once per T on the first call, with thread-safe
  // initialisation, so every call for the same T returns the same address.
  static const Type type = detail::makeType<T>();
  return &type;
}

}  // namespace meta
