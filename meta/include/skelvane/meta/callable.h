// Operations as described values: what the type of a function, a member
// function or a callable object tells of its parameters and result, how each
// parameter is described, and the call of a described operation with its
// arguments given by address. Part of meta.h, which includes it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "skelvane/meta/containers.h"
#include "skelvane/meta/scalars.h"

namespace skelvane::meta::detail {

template <class... A>
struct Pack {};

// A function pointer's parts; `known` is false for shapes that are not
// described as operations (C variadic functions).
template <class F>
struct FreeFn {
  static constexpr bool known = false;
};
template <class R, class... A>
struct FreeFn<R (*)(A...)> {
  static constexpr bool known = true;
  using Result = R;
  using Params = Pack<A...>;
};
template <class R, class... A>
struct FreeFn<R (*)(A...) noexcept> : FreeFn<R (*)(A...)> {};

// A member function pointer's parts. `onRecord`: const, so declared on the
// record itself; `plain`: neither volatile nor reference-qualified, so
// callable on a record as it stands; `rvalue`: callable only on an rvalue.
template <class F>
struct MemberFn {
  static constexpr bool known = false;
};
#define SKELVANE_META_MEMBER_FN(QUALIFIERS, ON_RECORD, PLAIN, RVALUE)                          \
  template <class C, class R, class... A>                                             \
  struct MemberFn<R (C::*)(A...) QUALIFIERS> {                                        \
    static constexpr bool known = true, onRecord = ON_RECORD, plain = PLAIN, rvalue = RVALUE; \
    using Class = C;                                                                  \
    using Result = R;                                                                 \
    using Params = Pack<A...>;                                                        \
  };                                                                                  \
  template <class C, class R, class... A>                                             \
  struct MemberFn<R (C::*)(A...) QUALIFIERS noexcept> : MemberFn<R (C::*)(A...) QUALIFIERS> {}
SKELVANE_META_MEMBER_FN(, false, true, false);
SKELVANE_META_MEMBER_FN(const, true, true, false);
SKELVANE_META_MEMBER_FN(volatile, false, false, false);
SKELVANE_META_MEMBER_FN(const volatile, true, false, false);
SKELVANE_META_MEMBER_FN(&, false, false, false);
SKELVANE_META_MEMBER_FN(const&, true, false, false);
SKELVANE_META_MEMBER_FN(volatile&, false, false, false);
SKELVANE_META_MEMBER_FN(const volatile&, true, false, false);
SKELVANE_META_MEMBER_FN(&&, false, false, true);
SKELVANE_META_MEMBER_FN(const&&, true, false, true);
SKELVANE_META_MEMBER_FN(volatile&&, false, false, true);
SKELVANE_META_MEMBER_FN(const volatile&&, true, false, true);
#undef SKELVANE_META_MEMBER_FN

// A class whose one call operator is not a template: a lambda, with or
// without captures, a std::function, a function object.
template <class T>
concept CallableObject = std::is_class_v<T> && requires { &T::operator(); } &&
                         MemberFn<decltype(&T::operator())>::known;

template <class T> struct IsStdFunction : std::false_type {};
template <class S> struct IsStdFunction<std::function<S>> : std::true_type {};

// Types whose values C++ passes by reference without being references in
// the described sense: the texts, lists, arrays, maps and shared references.
template <class T>
constexpr bool passedAsValue() {
  return isScalar<T> || isContainer<T>;
}

// How a parameter of C++ type A is described and bound. A C++ reference to a
// record (St&, const St&) and a pointer to a const value (const St*) count as
// the plain pointer (St*): the caller hands over such a pointer, and the
// operation gets the record it refers to. A parameter described as a plain
// pointer also takes any other form of reference to the same target (a
// std::shared_ptr), bound to what that refers to.
template <class A>
struct Param {
  using U = std::remove_cvref_t<A>;
  static constexpr bool recordReference = std::is_reference_v<A> && std::is_class_v<U> && !passedAsValue<U>();
  template <class P>
  static constexpr bool constPointer =
      std::is_pointer_v<P> && std::is_const_v<std::remove_pointer_t<P>> &&
      std::is_object_v<std::remove_pointer_t<P>> &&
      std::is_constructible_v<A, std::remove_const_t<std::remove_pointer_t<P>>*&>;
  using Described = std::conditional_t<
      recordReference, U*,
      std::conditional_t<constPointer<U>,
                         std::add_pointer_t<std::remove_const_t<std::remove_pointer_t<U>>>, U>>;

  static constexpr bool bindable =
      recordReference || std::is_constructible_v<A, Described&> || std::is_constructible_v<A, Described&&>;
  // Whether A can be made from a plain pointer to the target that lives no
  // longer than the call's arguments: not a C++ reference to a pointer.
  static constexpr bool bindsTarget =
      std::is_pointer_v<Described> &&
      (recordReference || (!std::is_reference_v<A> && std::is_constructible_v<A, Described>));

  // Whether `arg` is another form of reference to this parameter's target.
  static bool otherForm(const Any& arg) {
    const Type* t = arg.type();
    return t != typeOf<Described>() && t != nullptr && t->kind == Kind::Pointer &&
           t->elem == typeOf<Described>()->elem;
  }

  // Whether `arg` can be bound: of the described type, or another form of
  // reference where that binds; a C++ reference needs a record.
  static bool ready(const Any& arg) {
    if (arg.type() == typeOf<Described>()) {
      if constexpr (recordReference) return *static_cast<Described*>(arg.ptr()) != nullptr;
      return true;
    }
    if constexpr (bindsTarget) {
      if (otherForm(arg)) return !recordReference || arg.type()->ops.target(arg.ptr()) != nullptr;
    }
    return false;
  }
  // Only after ready(arg).
  static A get(const Any& arg) {
    if constexpr (bindsTarget) {
      if (arg.type() != typeOf<Described>()) {
        const auto target = static_cast<Described>(arg.type()->ops.target(arg.ptr()));
        if constexpr (recordReference) {
          return static_cast<A>(*target);
        } else {
          return static_cast<A>(target);
        }
      }
    }
    Described& v = *static_cast<Described*>(arg.ptr());
    if constexpr (recordReference) {
      return static_cast<A>(*v);
    } else if constexpr (std::is_constructible_v<A, Described&>) {
      return static_cast<A>(v);
    } else {
      return static_cast<A>(std::move(v));
    }
  }
};

template <class... A>
std::vector<const Type*> paramTypes(Pack<A...> = {}) {
  return {typeOf<typename Param<A>::Described>()...};
}
template <class R>
std::vector<const Type*> resultTypes() {
  if constexpr (std::is_void_v<R>) {
    return {};
  } else {
    return {typeOf<std::remove_cvref_t<R>>()};
  }
}
// The same, described when asked for.
template <class... A>
std::vector<TypeRef> paramTypeRefs(Pack<A...> = {}) {
  return {&typeOf<typename Param<A>::Described>...};
}
template <class R>
std::vector<TypeRef> resultTypeRefs() {
  if constexpr (std::is_void_v<R>) {
    return {};
  } else {
    return {&typeOf<std::remove_cvref_t<R>>};
  }
}

// "func(A, B) R": parameters, then the one result, or the results in parentheses.
std::string funcText(const std::vector<const Type*>& params, const std::vector<const Type*>& results);

template <class R>
constexpr bool storableResult() {
  if constexpr (std::is_void_v<R>) {
    return true;
  } else {
    return std::is_assignable_v<std::remove_cvref_t<R>&, R>;
  }
}

// Calls the operation F stored at fn (a function pointer, or a callable object
// whose call operator is rvalue-qualified when Rvalue) with the arguments,
// storing its result at result (an enumeration over a scalar as its
// underlying type). False, calling nothing, when it cannot be called so: an
// argument cannot be bound or the result cannot be stored.
template <class F, bool Rvalue, class R, class... A>
bool callStored(const void* fn, const Any* args, void* result) {
  using Stored = std::remove_cvref_t<R>;
  if constexpr (!storableResult<R>() || !(Param<A>::bindable && ...)) {
    (void)fn, (void)args, (void)result;
    return false;
  } else {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      if (!(Param<A>::ready(args[I]) && ...)) return false;
      F& f = *static_cast<F*>(const_cast<void*>(fn));
      auto invoke = [&]() -> decltype(auto) {
        if constexpr (Rvalue) {
          return std::invoke(std::move(f), Param<A>::get(args[I])...);
        } else {
          return std::invoke(f, Param<A>::get(args[I])...);
        }
      };
      if constexpr (std::is_void_v<R>) {
        (void)result;
        invoke();
      } else if constexpr (isScalarEnum<Stored>()) {
        using Underlying = std::underlying_type_t<Stored>;
        *static_cast<Underlying*>(result) = static_cast<Underlying>(invoke());
      } else {
        *static_cast<Stored*>(result) = invoke();
      }
      return true;
    }(std::index_sequence_for<A...>{});
  }
}

template <class F, bool Rvalue, class R, class... A>
Type callableType(Pack<A...> params) {
  Type t = Type::basic(Kind::Func, {});
  t.params = paramTypes(params);
  t.results = resultTypes<R>();
  t.text = funcText(t.params, t.results);
  t.ops = valueOps<F>();
  if constexpr (std::is_pointer_v<F>) {
    t.ops.isNull = [](const void* v) { return *static_cast<const F*>(v) == nullptr; };
  } else if constexpr (IsStdFunction<F>::value) {
    t.ops.isNull = [](const void* v) { return !*static_cast<const F*>(v); };
  } else {
    t.ops.isNull = [](const void*) { return false; };
  }
  t.ops.call = &callStored<F, Rvalue, R, A...>;
  return t;
}

}  // namespace skelvane::meta::detail
