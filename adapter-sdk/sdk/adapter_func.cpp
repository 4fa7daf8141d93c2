// The shape check of the work function and its call.
#include "skelvane/sdk/internal/adapter.h"

namespace skelvane::sdk {
namespace {

constexpr const char* kNotFunction =
    "the argument recevied by AdapterSDK.Run should be a function: \n"
    "\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)";
constexpr const char* kOneArgument =
    "the function recevied by AdapterSDK.Run should receive only one argument: \n"
    "\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)";
constexpr const char* kOneResult =
    "the function recevied by AdapterSDK.Run should return only one value: \n"
    "\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)";
constexpr const char* kPointerArgument =
    "the function recevied by AdapterSDK.Run should have an Pointer argument:\n"
    "\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)";
constexpr const char* kMatchingArgument =
    "the function recevied by AdapterSDK.Run should have one argument that matched the type of the second "
    "argument received by New:\n"
    "\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)";
constexpr const char* kIntResult =
    "the function recevied by AdapterSDK.Run should return only one int value: \n"
    "\tfunc adapterFn(data TypeOfTheSecondArgReceivedByNew) (exitCode int)";

std::pair<std::int64_t, strfmt::MaybeError> refuse(const char* message) {
  return {1, strfmt::Error{message}};
}

}  // namespace

std::pair<std::int64_t, strfmt::MaybeError> runAdapterFunc(const meta::Any& fn, const meta::Any& arg) {
  const meta::Type* t = fn.type();
  if (t == nullptr || t->kind != meta::Kind::Func) return refuse(kNotFunction);
  if (t->params.size() != 1) return refuse(kOneArgument);
  if (t->results.size() != 1) return refuse(kOneResult);
  if (t->params[0]->kind != meta::Kind::Pointer) return refuse(kPointerArgument);
  if (!meta::sameType(t->params[0], arg.type())) return refuse(kMatchingArgument);
  if (t->results[0]->kind != meta::Kind::Int) return refuse(kIntResult);
  // A null function of the right shape cannot be called: refused as no function.
  if (t->ops.isNull(fn.ptr())) return refuse(kNotFunction);

  // A C++ reference parameter cannot be bound to a state that refers to
  // nothing, nor a std::shared_ptr parameter to a state held otherwise.
  std::int64_t code = 0;
  if (!t->ops.call(fn.ptr(), &arg, &code)) return refuse(kMatchingArgument);
  return {code, std::nullopt};
}

}  // namespace skelvane::sdk
